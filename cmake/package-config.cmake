# The CMake package, for host projects:
#   find_package(ZQWFormattingAPI 1.4 CONFIG REQUIRED)
# gives ZQWFormattingAPI::Headers and ZQWFormattingAPI::Plugin (see
# ZQWFormattingAPIConfig.cmake.in). The conventional install and the bundle
# place the plug-in differently, so each has a config file of its own; both
# share one version file, which answers only a project that could load the
# plug-in (package-version.cmake). No package is left in the build folder:
# both configs lie in a folder of their own, written for their install.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/package-version.cmake)
set(ZQW_PACKAGE_BUILD_DIR ${PROJECT_BINARY_DIR}/CMakeFiles/zqw-package)
# The plug-in has no "lib" prefix on any platform (src/CMakeLists.txt).
set(ZQW_PLUGIN_FILE_NAME ${PROJECT_NAME}${CMAKE_SHARED_LIBRARY_SUFFIX})

# On Windows, the import libraries that a host links in place of the DLL:
# mingw-w64's, as the link names it, and Visual Studio's (src/CMakeLists.txt).
if(WIN32)
  set(ZQW_GNU_IMPORT_LIBRARY ${CMAKE_IMPORT_LIBRARY_PREFIX}${PROJECT_NAME}${CMAKE_IMPORT_LIBRARY_SUFFIX})
  set(ZQW_MSVC_IMPORT_LIBRARY ${PROJECT_NAME}.lib)
endif()

# zqw_package_config(layout package_dir include_dir plugin_dir import_library_dir
#                    component [EXCLUDE_FROM_ALL]): the config file of one layout.
function(zqw_package_config layout package_dir include_dir plugin_dir import_library_dir
         component)
  set(ZQW_INCLUDE_DIR ${include_dir})
  set(ZQW_PLUGIN_DIR ${plugin_dir})
  set(ZQW_IMPORT_LIBRARY_DIR ${import_library_dir})
  set(config ${ZQW_PACKAGE_BUILD_DIR}/${layout}/${PROJECT_NAME}Config.cmake)
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${PROJECT_NAME}Config.cmake.in
                                ${config} INSTALL_DESTINATION ${package_dir}
                                PATH_VARS ZQW_INCLUDE_DIR ZQW_PLUGIN_DIR ZQW_IMPORT_LIBRARY_DIR)
  install(FILES ${config} ${ZQW_PACKAGE_BUILD_DIR}/${PROJECT_NAME}ConfigVersion.cmake
          DESTINATION ${package_dir} COMPONENT ${component} ${ARGN})
endfunction()

zqw_write_package_version_file(${ZQW_PACKAGE_BUILD_DIR}/${PROJECT_NAME}ConfigVersion.cmake
                               VERSION ${PROJECT_VERSION} SYSTEM ${CMAKE_SYSTEM_NAME}
                               PROCESSOR ${CMAKE_SYSTEM_PROCESSOR}
                               POINTER_SIZE ${CMAKE_SIZEOF_VOID_P})
zqw_package_config(installed ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME}
                   ${CMAKE_INSTALL_INCLUDEDIR} ${ZQW_PLUGIN_DIR} ${CMAKE_INSTALL_LIBDIR}
                   development)
zqw_package_config(bundle lib/cmake/${PROJECT_NAME} include . lib bundle EXCLUDE_FROM_ALL)
