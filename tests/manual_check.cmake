# The manual page agrees with the program and the README: its KEYS section
# lists every row of the README's table of keys, in order, its synopsis is the
# README's and the one --help prints, and groff reads it without a warning.
# The README is read here on its own terms, not through the generator that
# writes the page, so a fault in the generator shows.
# Run as: cmake -DPAGE=<quillox.1> -DSOURCE_DIR=<source> -DPROGRAM=<quillox> [-DGROFF=<groff>] -P manual_check.cmake
file(READ ${PAGE} page)

# Text with its markup gone and its white space in single spaces.
function(plain_text text out)
  string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The KEYS section as a reader sees it: rendered by groff where it is
# installed (wide lines, no hyphenation), else with the font escapes dropped.
if(GROFF)
  execute_process(COMMAND ${GROFF} -k -man -Tutf8 -P-cbou -rLL=4000n -rHY=0 ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE rendered)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "groff could not render ${PAGE}")
  endif()
  string(FIND "${rendered}" "\nKEYS\n" from)
  set(keys_text "${rendered}")
else()
  string(REGEX REPLACE "\\\\f[BRI]" "" keys_text "${page}")
  string(REPLACE "\\&" "" keys_text "${keys_text}")
  string(REPLACE "\\e" "\\" keys_text "${keys_text}")
  string(REGEX REPLACE "\n\\.TP\n" "\n" keys_text "${keys_text}")
  string(FIND "${keys_text}" "\n.SH KEYS\n" from)
endif()
if(from LESS 0)
  message(FATAL_ERROR "the manual page has no KEYS section")
endif()
string(SUBSTRING "${keys_text}" ${from} -1 keys_text)
plain_text("${keys_text}" keys_text)

# The README's rows, each keys cell and action cell with markdown's code and
# bold marks taken off; each must follow the one before in the section.
file(STRINGS ${SOURCE_DIR}/README.md readme_lines ENCODING UTF-8)
set(in_keys FALSE)
set(rows 0)
set(at 0)
foreach(line IN LISTS readme_lines)
  if(line MATCHES "^#")
    if(rows GREATER 0)
      break()
    endif()
    set(in_keys FALSE)
    if(line STREQUAL "### Keys")
      set(in_keys TRUE)
    endif()
  elseif(in_keys AND line MATCHES "^\\| *([^|]*[^ |]) *\\| *([^|]*[^ |]) *\\|$")
    set(keys "${CMAKE_MATCH_1}")
    set(action "${CMAKE_MATCH_2}")
    if(keys STREQUAL "Keys" OR keys MATCHES "^-+$")
      continue()
    endif()
    math(EXPR rows "${rows} + 1")
    foreach(cell keys action)
      string(REPLACE "`" "" text "${${cell}}")
      string(REPLACE "**" "" text "${text}")
      plain_text("${text}" text)
      string(SUBSTRING "${keys_text}" ${at} -1 rest)
      string(FIND "${rest}" "${text}" found)
      if(found LESS 0)
        message(FATAL_ERROR "the manual page's KEYS section lacks, or has out of order, the README's row ${rows}: '${text}'")
      endif()
      string(LENGTH "${text}" length)
      math(EXPR at "${at} + ${found} + ${length}")
    endforeach()
  endif()
endforeach()
if(rows EQUAL 0)
  message(FATAL_ERROR "README.md: no table of keys under \"### Keys\"")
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
