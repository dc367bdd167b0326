# The manual page agrees with the program and the README: it lists every row
# of the README's table of keys, its synopsis is the README's and the one
# --help prints, and groff reads it without a warning.
# Run as: cmake -DPAGE=<quillox.1> -DSOURCE_DIR=<source> -DPROGRAM=<quillox> [-DGROFF=<groff>] -P manual_check.cmake
include(${SOURCE_DIR}/desktop/keys_table.cmake)
file(READ ${PAGE} page)

quillox_keys_roff(${SOURCE_DIR}/README.md keys)
string(FIND "${page}" ".SH KEYS\n" keys_section)
string(FIND "${page}" "${keys}" keys_at)
if(keys_section LESS 0 OR keys_at LESS keys_section)
  message(FATAL_ERROR "the manual page's KEYS section does not list the README's keys table:\n${keys}")
endif()

# The synopsis as the README's command line section writes it.
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "### Command line\n+```\n(quillox [^\n]*)\n```")
  message(FATAL_ERROR "README.md: no synopsis under \"### Command line\"")
endif()
set(synopsis "${CMAKE_MATCH_1}")

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${PROGRAM} --help
  RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "^usage: ([^\n]*)\n")
  message(FATAL_ERROR "quillox --help: exit ${result}, output '${help}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL synopsis)
  message(FATAL_ERROR "--help says '${CMAKE_MATCH_1}', the README '${synopsis}'")
endif()

if(GROFF)
  execute_process(COMMAND ${GROFF} -k -man -Tutf8 -P-cbou -ww ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff on the manual page: exit ${result}\n${warnings}")
  endif()
  string(FIND "${text}" "${synopsis}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manual page's synopsis is not '${synopsis}':\n${text}")
  endif()
else()
  message(STATUS "groff not installed: the manual page is not rendered")
endif()
