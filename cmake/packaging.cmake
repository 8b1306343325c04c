# How the plug-in is installed, in two layouts made of the same files:
#
# - `cmake --install build/<preset> [--prefix <folder>]`: the conventional
#   layout of GNUInstallDirs, in three components that a host author takes as
#   needed (`--component runtime` etc.):
#     runtime      lib/ZQWFormattingAPI/: the plug-in and the example INI
#                  beside it, where the plug-in reads it;
#                  share/doc/ZQWFormattingAPI/: the manual, the changelog
#                  and the notices
#     development  include/ZQWFormattingAPI.h, the CMake package in
#                  lib/cmake/ZQWFormattingAPI/ (which needs runtime) and, on
#                  Windows, in lib/ the DLL's import libraries (mingw-w64's
#                  .dll.a, Visual Studio's .lib) and its .def
#     tools        bin/zqwfmt, its manual page under share/man/man1/ and its
#                  bash completion (tools/zqwfmt/CMakeLists.txt)
# - the release bundle, `cpack --config build/<preset>/CPackConfig.cmake -B out`:
#   flat, as a host deploys it: the plug-in, zqwfmt and the INI side by side
#   (the plug-in reads the INI beside itself, zqwfmt loads the plug-in beside
#   itself), the manual, the changelog and the notices, the header under
#   include/, the CMake package under lib/cmake/ (and the import libraries
#   and the .def in lib/ on Windows), zqwfmt's manual page and completion
#   under share/. Its files come
#   from the `bundle` component, which a plain `cmake --install` leaves out.
# GNUInstallDirs is included by the top-level CMakeLists.txt, before the
# subdirectories whose install rules use its folders.
set(ZQW_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
set(ZQW_NOTICES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(ZQW_USER_FILES ${PROJECT_SOURCE_DIR}/MANUAL.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${ZQW_NOTICES})

# The DLL's import libraries (made from ZQWFormattingAPI.def, so they name the
# DLL's exports) are for hosts that link the header's declarations instead of
# loading the DLL at run time.
install(TARGETS ZQWFormattingAPI
        RUNTIME DESTINATION ${ZQW_PLUGIN_DIR} COMPONENT runtime
        LIBRARY DESTINATION ${ZQW_PLUGIN_DIR} COMPONENT runtime
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/examples/ZQWFormattingAPI.ini
        DESTINATION ${ZQW_PLUGIN_DIR} COMPONENT runtime)
install(FILES ${ZQW_USER_FILES} DESTINATION ${ZQW_DOC_DIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/ZQWFormattingAPI.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS zqwfmt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

install(TARGETS ZQWFormattingAPI zqwfmt
        RUNTIME DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL
        LIBRARY DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL
        ARCHIVE DESTINATION lib COMPONENT bundle EXCLUDE_FROM_ALL)
if(WIN32)
  # For Visual Studio's tools: the import library in their format, and the
  # export table with its ordinals, from which a host author can make another.
  get_target_property(ZQW_MSVC_IMPORT_LIBRARY ZQWFormattingAPI ZQW_MSVC_IMPORT_LIBRARY)
  set(ZQW_MSVC_FILES ${ZQW_MSVC_IMPORT_LIBRARY} ${PROJECT_SOURCE_DIR}/src/api/ZQWFormattingAPI.def)
  install(FILES ${ZQW_MSVC_FILES} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(FILES ${ZQW_MSVC_FILES} DESTINATION lib COMPONENT bundle EXCLUDE_FROM_ALL)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/examples/ZQWFormattingAPI.ini ${ZQW_USER_FILES}
        DESTINATION . COMPONENT bundle EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/include/ZQWFormattingAPI.h
        DESTINATION include COMPONENT bundle EXCLUDE_FROM_ALL)
include(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake)

# The notices of the code that the links of the plug-in and zqwfmt copy in
# from the run-times (third-party-notices.cmake), from each link's map file.
set(ZQW_LINK_MAP_DIR ${PROJECT_BINARY_DIR}/link-maps)
file(MAKE_DIRECTORY ${ZQW_LINK_MAP_DIR})
set(ZQW_LINK_MAPS "")
foreach(shipped IN ITEMS ZQWFormattingAPI zqwfmt)
  set(map ${ZQW_LINK_MAP_DIR}/${shipped}.map)
  target_link_options(${shipped} PRIVATE LINKER:-Map=${map})
  list(APPEND ZQW_LINK_MAPS "$<TARGET_FILE_NAME:${shipped}>=${map}")
endforeach()
list(JOIN ZQW_LINK_MAPS "," ZQW_LINK_MAPS)
add_custom_command(
  OUTPUT ${ZQW_NOTICES}
  COMMAND ${CMAKE_COMMAND} "-DMAPS=${ZQW_LINK_MAPS}" -DOUTPUT=${ZQW_NOTICES}
          -P ${CMAKE_CURRENT_LIST_DIR}/third-party-notices.cmake
  DEPENDS ZQWFormattingAPI zqwfmt ${CMAKE_CURRENT_LIST_DIR}/third-party-notices.cmake
          ${CMAKE_CURRENT_LIST_DIR}/linked-packages.cmake
  COMMENT "Third-party notices of the plug-in and zqwfmt"
  VERBATIM)
add_custom_target(zqw_third_party_notices ALL DEPENDS ${ZQW_NOTICES})
# Everything that the bundles and packages take from the build, for a build
# of what ships alone (scripts/reproducible-bundles.sh).
add_custom_target(zqw_shipped_files)
add_dependencies(zqw_shipped_files ZQWFormattingAPI zqwfmt zqw_third_party_notices)
if(WIN32)
  add_dependencies(zqw_shipped_files zqw_msvc_import_library)
endif()

if(PROJECT_IS_TOP_LEVEL)
  include(${CMAKE_CURRENT_LIST_DIR}/bundle-archive.cmake)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(${CMAKE_CURRENT_LIST_DIR}/debian-packages.cmake)
    add_dependencies(zqw_shipped_files zqw_debian_doc_files)
  endif()
endif()
