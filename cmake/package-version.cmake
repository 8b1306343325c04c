# zqw_write_package_version_file(file VERSION v SYSTEM s PROCESSOR p
#                                POINTER_SIZE n): the package's version file.
# Besides the version (same major number) and the pointer size, which the
# version file of CMakePackageConfigHelpers checks, it accepts only a project
# for the same system and processor family as the plug-in
# (package-target.cmake): an x86-64 Linux project cannot load the aarch64 .so
# nor the 64-bit DLL. A refused request shows as the version found, in the
# message of find_package, with the bundle and the project's target:
#   version: 1.4.0 (Linux aarch64 plug-in; this project builds for Linux x86-64)
# Also run from a script (cmake -P) by the test of every target's file.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/package-target.cmake)

function(zqw_write_package_version_file file)
  cmake_parse_arguments(ARG "" "VERSION;SYSTEM;PROCESSOR;POINTER_SIZE" "" ${ARGN})
  # The helper's file checks the pointer size of the calling scope's build.
  set(CMAKE_SIZEOF_VOID_P ${ARG_POINTER_SIZE})
  write_basic_package_version_file(${file}.basic VERSION ${ARG_VERSION}
                                   COMPATIBILITY SameMajorVersion)
  file(READ ${file}.basic ZQW_VERSION_AND_POINTER_SIZE_CHECK)
  file(REMOVE ${file}.basic)
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-target.cmake ZQW_PACKAGE_TARGET_FUNCTION)
  zqw_package_target(ZQW_PLUGIN_TARGET "${ARG_SYSTEM}" "${ARG_PROCESSOR}" "${ARG_POINTER_SIZE}")
  set(ZQW_VERSION ${ARG_VERSION})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ZQWFormattingAPIConfigVersion.cmake.in
                 ${file} @ONLY)
endfunction()
