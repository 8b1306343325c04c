# The CMake package of the bundle, for host projects:
#   find_package(ZQWFormattingAPI 1.4 CONFIG REQUIRED)
# gives ZQWFormattingAPI::Headers and ZQWFormattingAPI::Plugin (see
# ZQWFormattingAPIConfig.cmake.in). A version of the same major number is
# compatible; a host project for another pointer size (a 64-bit host and the
# 32-bit DLL) does not find it, since it could not load it.
include(CMakePackageConfigHelpers)
set(ZQW_PACKAGE_DIR lib/cmake/${PROJECT_NAME})
# The plug-in has no "lib" prefix on any platform (src/CMakeLists.txt).
set(ZQW_PLUGIN_FILE_NAME ${PROJECT_NAME}${CMAKE_SHARED_LIBRARY_SUFFIX})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/${PROJECT_NAME}Config.cmake.in
                              ${PROJECT_BINARY_DIR}/${PROJECT_NAME}Config.cmake
                              INSTALL_DESTINATION ${ZQW_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${PROJECT_NAME}ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${PROJECT_NAME}Config.cmake
              ${PROJECT_BINARY_DIR}/${PROJECT_NAME}ConfigVersion.cmake
        DESTINATION ${ZQW_PACKAGE_DIR})
