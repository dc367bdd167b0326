# Builds the Debian package, unpacks it into a scratch root and checks its
# control fields and what lands where.
# Run as: cmake -DBUILD_DIR=<build> -DVERSION=<version> -DSOURCE_DIR=<source> -DROOT=<scratch folder>
#   [-DAPPSTREAMCLI=<tool>] -P package_check.cmake
file(REMOVE_RECURSE ${ROOT})
file(GLOB old ${BUILD_DIR}/quillox_*.deb)
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target package
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the package target failed:\n${output}")
endif()
file(GLOB deb ${BUILD_DIR}/quillox_${VERSION}_*.deb)
list(LENGTH deb found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "expected one quillox_${VERSION}_*.deb in ${BUILD_DIR}, found: ${deb}")
endif()

function(control_field name out)
  execute_process(COMMAND dpkg-deb --field ${deb} ${name} RESULT_VARIABLE result OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --field ${name} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

control_field(Package package)
control_field(Version version)
control_field(Depends depends)
if(NOT package STREQUAL "quillox")
  message(FATAL_ERROR "Package is '${package}'")
endif()
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "Version is '${version}', the project's is ${VERSION}")
endif()
# Found from the binary, plus what it loads at run time.
foreach(needed "libqt6core6" "libqt6gui6" "libqt6widgets6" "fonts-ipafont-gothic" "qt6-translations-l10n")
  if(NOT depends MATCHES "(^|, )${needed}( |,|$)")
    message(FATAL_ERROR "Depends does not name ${needed}: '${depends}'")
  endif()
endforeach()

execute_process(COMMAND dpkg -x ${deb} ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg -x failed:\n${output}")
endif()
foreach(file bin/quillox share/applications/quillox.desktop share/icons/hicolor/scalable/apps/quillox.svg
    share/man/man1/quillox.1.gz share/metainfo/org.quillox.quillox.metainfo.xml
    share/quillox/translations/quillox_en.qm)
  if(NOT EXISTS ${ROOT}/usr/${file})
    message(FATAL_ERROR "not in the package: /usr/${file}")
  endif()
endforeach()

# The packaged program answers without a display.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
  ${ROOT}/usr/bin/quillox --version RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "quillox ${VERSION}\n")
  message(FATAL_ERROR "/usr/bin/quillox --version: exit ${result}, output '${output}', errors '${errors}'")
endif()

# The manual page of this source: the one the build made, with the README's keys.
execute_process(COMMAND gzip -d -c ${ROOT}/usr/share/man/man1/quillox.1.gz RESULT_VARIABLE result
  OUTPUT_VARIABLE page)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the manual page is not a gzip file")
endif()
file(READ ${BUILD_DIR}/desktop/quillox.1 built_page)
if(NOT page STREQUAL built_page)
  message(FATAL_ERROR "the packaged manual page is not the one built from this source")
endif()
include(${SOURCE_DIR}/desktop/keys_table.cmake)
quillox_keys_roff(${SOURCE_DIR}/README.md keys)
string(FIND "${page}" "${keys}" keys_at)
if(keys_at LESS 0)
  message(FATAL_ERROR "the packaged manual page does not list the README's keys:\n${keys}")
endif()

if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${ROOT}/usr/share/metainfo/org.quillox.quillox.metainfo.xml
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli does not accept the metainfo file:\n${output}")
  endif()
else()
  message(STATUS "appstreamcli not installed: the metainfo file is not validated")
endif()
file(REMOVE_RECURSE ${ROOT})
