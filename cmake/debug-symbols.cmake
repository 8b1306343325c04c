# Run by cpack once the bundle is staged, stripped, and before it is packed
# (CPACK_PRE_BUILD_SCRIPTS): keeps the symbols of the library and zqwfmt, taken
# from the build's own files, in an archive beside the bundle's
# (<archive name>-debug.zip or .tar.gz), and links each stripped file to its
# debug file by name and checksum (.gnu_debuglink), so that a debugger or a
# crash-report reader given both finds the symbols of a shipped file.
# Reads CPACK_ZQW_DEBUG_FILE_LIST (a file listing the build's files),
# CPACK_ZQW_OBJCOPY and CPACK_ZQW_ARCHIVE_EXTENSION from the CPack
# configuration.
set(name "${CPACK_PACKAGE_FILE_NAME}-debug")
set(folder "${CPACK_PACKAGE_DIRECTORY}/${name}")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
file(READ "${CPACK_ZQW_DEBUG_FILE_LIST}" built_files)
foreach(built IN LISTS built_files)
  get_filename_component(file_name "${built}" NAME)
  set(debug_file "${folder}/${file_name}.debug")
  execute_process(COMMAND ${CPACK_ZQW_OBJCOPY} --only-keep-debug "${built}" "${debug_file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_ZQW_OBJCOPY} --add-gnu-debuglink=${debug_file}
                          "${CPACK_TEMPORARY_DIRECTORY}/${file_name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

if(CPACK_ZQW_ARCHIVE_EXTENSION STREQUAL "zip")
  set(pack cf "${name}.zip" --format=zip)
else()
  set(pack czf "${name}.tar.gz")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${pack} "${name}"
                WORKING_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${folder}")
