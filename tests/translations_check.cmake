# Every text the program translates has its English: the texts are collected
# from the sources into a copy of the .ts file, as scripts/update_translations.sh
# does, and none may be new or unfinished there.
# Run as: cmake -DSOURCE_DIR=<source> -DLUPDATE=<lupdate> -DWORK=<scratch folder> -P translations_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE_DIR}/translations/quillox_en.ts DESTINATION ${WORK})
execute_process(COMMAND ${LUPDATE} -no-obsolete -locations none -source-language ja -target-language en
    -tr-function-alias QT_TRANSLATE_NOOP+=QUILLOX_TRANSLATABLE
    app editor input pointer render platform main.cpp -ts ${WORK}/quillox_en.ts
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
file(READ ${WORK}/quillox_en.ts ts)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\">" missing "${ts}")
if(missing)
  string(REPLACE "<translation type=\"unfinished\">" "" missing "${missing}")
  message(FATAL_ERROR "texts without their English in translations/quillox_en.ts (run "
    "scripts/update_translations.sh, then translate them):\n${missing}")
endif()
file(REMOVE_RECURSE ${WORK})
