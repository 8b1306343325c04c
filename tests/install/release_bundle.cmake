# Installs the build into BUNDLE_DIR, checks that it holds exactly the
# bundle's files, and runs the installed zqwfmt from another folder: it must
# load the plug-in beside itself, which must read the example INI beside
# itself. Called by CTest with -DBUILD_DIR, -DBUNDLE_DIR, -DLIBRARY and
# -DZQWFMT (file names) and -DEMULATOR (runner, if any).
file(REMOVE_RECURSE "${BUNDLE_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${BUNDLE_DIR}"
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()

file(GLOB_RECURSE installed RELATIVE "${BUNDLE_DIR}" "${BUNDLE_DIR}/*")
list(SORT installed)
set(expected "${LIBRARY}" "${ZQWFMT}" ZQWFormattingAPI.ini include/ZQWFormattingAPI.h)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "the bundle holds\n  ${installed}\nnot\n  ${expected}")
endif()

# An out-of-range month shows the example INI's date error label.
set(elsewhere "${BUNDLE_DIR}/include")
execute_process(COMMAND ${EMULATOR} "${BUNDLE_DIR}/${ZQWFMT}" API_DATE_from_JJMMAA_BCD 051312 050312
                WORKING_DIRECTORY "${elsewhere}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(expected_out "Date invalide\n05 / 03 / 2012\n")
if(NOT status STREQUAL "0" OR NOT out STREQUAL expected_out)
  message(FATAL_ERROR "installed zqwfmt: exit status ${status}, output\n[${out}]\nexpected\n"
                      "[${expected_out}]\n${err}")
endif()
