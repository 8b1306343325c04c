# zqw_add_version_resource(target file_type description): the version
# resource of a shipped Windows file (src/api/version.rc.in), with the
# version numbers of the project ("1, 4, 0, 0" for 1.4.0): the DLL's
# (src/CMakeLists.txt) and zqwfmt.exe's (tools/zqwfmt/CMakeLists.txt).
function(zqw_add_version_resource target file_type description)
  set(ZQW_VERSION_NUMBERS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(ZQW_VERSION_TEXT
      "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, 0")
  set(ZQW_RC_FILE_TYPE ${file_type})
  set(ZQW_RC_DESCRIPTION "${description}")
  get_target_property(ZQW_RC_INTERNAL_NAME ${target} OUTPUT_NAME)
  if(NOT ZQW_RC_INTERNAL_NAME)
    set(ZQW_RC_INTERNAL_NAME ${target})
  endif()
  if(file_type STREQUAL "VFT_DLL")
    set(ZQW_RC_FILE_NAME ${ZQW_RC_INTERNAL_NAME}${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(ZQW_RC_FILE_NAME ${ZQW_RC_INTERNAL_NAME}${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/src/api/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
