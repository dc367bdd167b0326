# Writes the manual page from its template, with the version and the README's
# table of keys.
# Run as: cmake -DREADME=<README.md> -DTEMPLATE=<quillox.1.in> -DOUTPUT=<quillox.1> -DVERSION=<version> -P man_page.cmake
include(${CMAKE_CURRENT_LIST_DIR}/keys_table.cmake)
quillox_keys_roff("${README}" QUILLOX_KEYS)
set(PROJECT_VERSION "${VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
