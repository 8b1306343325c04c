# Makes the build's release archive with cpack, unpacks it, checks that it
# holds exactly the bundle's files with the executables stripped and their
# symbols in the debug archive beside it, and runs the unpacked zqwfmt from
# another folder: it must load the plug-in beside itself, which must read the
# example INI beside itself. Called by CTest with
# -DCPACK=<cpack> -DBUILD_DIR, -DWORK_DIR, -DARCHIVE (the archive's file name),
# -DLIBRARY and -DZQWFMT (file names), -DIMPORT_LIBRARY (the import library's
# place in a Windows bundle; empty elsewhere), -DMANUAL_PAGE and -DCOMPLETION
# (paths in the bundle; COMPLETION empty where there is none), -DOBJDUMP (the
# target's objdump) and -DEMULATOR (runner, if any).
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CPACK} --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${WORK_DIR}/${ARCHIVE}")
  message(FATAL_ERROR "cpack did not make ${ARCHIVE}:\n${out}")
endif()

# Each archive holds one folder, named as the archive.
set(unpacked "${WORK_DIR}/unpacked")
function(unpack archive)
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${WORK_DIR}/${archive}"
                  WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${archive} cannot be unpacked")
  endif()
endfunction()
string(REGEX MATCH "^(.*)\\.(zip|tar\\.gz)$" ignored "${ARCHIVE}")
set(top "${CMAKE_MATCH_1}")
set(debug_top "${top}-debug")
set(extension "${CMAKE_MATCH_2}")
unpack("${ARCHIVE}")
unpack("${debug_top}.${extension}")
set(bundle "${unpacked}/${top}")

file(GLOB_RECURSE files RELATIVE "${bundle}" "${bundle}/*")
list(SORT files)
set(expected "${LIBRARY}" "${ZQWFMT}" README.md ZQWFormattingAPI.ini include/ZQWFormattingAPI.h
             lib/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfig.cmake
             lib/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfigVersion.cmake ${IMPORT_LIBRARY}
             "${MANUAL_PAGE}" ${COMPLETION})
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "${ARCHIVE} holds\n  ${files}\nnot\n  ${expected}")
endif()

foreach(executable IN ITEMS "${LIBRARY}" "${ZQWFMT}")
  execute_process(COMMAND ${OBJDUMP} -t "${bundle}/${executable}" OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "SYMBOL TABLE:\nno symbols")
    message(FATAL_ERROR "${executable} of ${ARCHIVE} is not stripped")
  endif()
  execute_process(COMMAND ${OBJDUMP} -h "${bundle}/${executable}" OUTPUT_VARIABLE sections)
  if(NOT sections MATCHES "\\.gnu_debuglink")
    message(FATAL_ERROR "${executable} of ${ARCHIVE} names no debug file")
  endif()
  set(debug_file "${unpacked}/${debug_top}/${executable}.debug")
  execute_process(COMMAND ${OBJDUMP} -t "${debug_file}" OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "[ \t_]main\n|[ \t_]FunctionCall\n")
    message(FATAL_ERROR "${debug_top} has no symbols of ${executable}")
  endif()
endforeach()

# An out-of-range month shows the example INI's date error label.
execute_process(COMMAND ${EMULATOR} "${bundle}/${ZQWFMT}" API_DATE_from_JJMMAA_BCD 051312 050312
                WORKING_DIRECTORY "${bundle}/include"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(expected_out "Date invalide\n05 / 03 / 2012\n")
if(NOT status STREQUAL "0" OR NOT out STREQUAL expected_out)
  message(FATAL_ERROR "unpacked zqwfmt: exit status ${status}, output\n[${out}]\nexpected\n"
                      "[${expected_out}]\n${err}")
endif()
