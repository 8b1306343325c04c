# Run by cpack once the bundle is staged, stripped, and before it is packed
# (CPACK_PRE_BUILD_SCRIPTS): keeps the debug information and symbols of the
# library and zqwfmt, taken from the build's own files, in an archive beside
# the bundle's (<archive name>-debug.zip or .tar.gz), and links each stripped
# file to its debug file by name and checksum (.gnu_debuglink), so that a
# debugger or a crash-report reader given both finds the symbols and source
# lines of a shipped file. A file with a GNU build ID (the ELF ones) has its
# debug file under .build-id/<first two hex digits>/<the rest>.debug too, a
# link to the one named for the debug link, as gdb and other debuggers look
# for it in their debug-file directory whatever path the file was loaded from.
# The archive is packed by cpack too (CPACK_ZQW_DEBUG_CONFIG), so that it gets
# the same fixed owner, order and times as the bundle's.
# Reads CPACK_ZQW_DEBUG_FILE_LIST (a file listing the build's files),
# CPACK_ZQW_OBJCOPY, CPACK_ZQW_CPACK and CPACK_ZQW_DEBUG_CONFIG from the CPack
# configuration.
set(name "${CPACK_PACKAGE_FILE_NAME}-debug")
set(folder "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/${name}")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
file(READ "${CPACK_ZQW_DEBUG_FILE_LIST}" built_files)

# The note's bytes: three 4-byte sizes and types, the name "GNU\0", then the ID.
function(zqw_link_by_build_id built debug_name)
  set(note "${folder}/build-id.note")
  execute_process(COMMAND ${CPACK_ZQW_OBJCOPY} --dump-section .note.gnu.build-id=${note} "${built}"
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE no_note)
  if(no_note OR NOT EXISTS "${note}")
    return()
  endif()
  file(READ "${note}" id OFFSET 16 HEX)
  file(REMOVE "${note}")
  string(SUBSTRING "${id}" 0 2 head)
  string(SUBSTRING "${id}" 2 -1 tail)
  file(MAKE_DIRECTORY "${folder}/.build-id/${head}")
  file(CREATE_LINK "../../${debug_name}" "${folder}/.build-id/${head}/${tail}.debug" SYMBOLIC)
endfunction()
foreach(built IN LISTS built_files)
  get_filename_component(file_name "${built}" NAME)
  set(debug_file "${folder}/${file_name}.debug")
  execute_process(COMMAND ${CPACK_ZQW_OBJCOPY} --only-keep-debug "${built}" "${debug_file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  # objcopy makes the file with the caller's umask: the archive's mode is fixed.
  file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND ${CPACK_ZQW_OBJCOPY} --add-gnu-debuglink=${debug_file}
                          "${CPACK_TEMPORARY_DIRECTORY}/${file_name}" COMMAND_ERROR_IS_FATAL ANY)
  zqw_link_by_build_id("${built}" "${file_name}.debug")
endforeach()

execute_process(COMMAND ${CPACK_ZQW_CPACK} --config "${CPACK_ZQW_DEBUG_CONFIG}"
                        -B "${CPACK_PACKAGE_DIRECTORY}" -D "CPACK_PACKAGE_FILE_NAME=${name}"
                        -D "CPACK_INSTALLED_DIRECTORIES=${folder};."
                        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack could not pack ${name}:\n${out}")
endif()
file(REMOVE_RECURSE "${folder}")
