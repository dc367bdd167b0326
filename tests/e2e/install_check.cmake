# Installs the build into a fresh prefix and checks what lands there.
# Run as: cmake -DBUILD_DIR=<build> -DPROGRAM=<built program> -DPREFIX=<scratch folder> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

foreach(file bin/quillox share/applications/quillox.desktop share/icons/hicolor/scalable/apps/quillox.svg
    share/man/man1/quillox.1.gz share/metainfo/org.quillox.quillox.metainfo.xml)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Whole lines of the entry; list commands would split them at the semicolons.
file(READ ${PREFIX}/share/applications/quillox.desktop entry)
set(entry "\n${entry}")
foreach(line "[Desktop Entry]" "Type=Application" "Name=Quillox" "Exec=quillox %F" "Icon=quillox"
    "Categories=Graphics;")
  string(FIND "${entry}" "\n${line}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "quillox.desktop lacks the line ${line}")
  endif()
endforeach()
foreach(key "Comment=" "Comment\\[ja\\]=")
  if(NOT entry MATCHES "\n${key}[^\n]+\n")
    message(FATAL_ERROR "quillox.desktop lacks ${key}")
  endif()
endforeach()

file(READ ${PREFIX}/share/icons/hicolor/scalable/apps/quillox.svg icon)
if(NOT icon MATCHES "<svg[^>]*xmlns=\"http://www.w3.org/2000/svg\"")
  message(FATAL_ERROR "quillox.svg is not an SVG document")
endif()

# The program must be the one just built, not a stale copy.
file(SHA256 ${PROGRAM} built)
file(SHA256 ${PREFIX}/bin/quillox installed)
if(NOT built STREQUAL installed)
  message(FATAL_ERROR "bin/quillox differs from the build's program")
endif()
file(REMOVE_RECURSE ${PREFIX})
