# The release bundle of one platform, laid out as a user copies it: the
# plug-in, zqwfmt and the INI file side by side (the plug-in reads the INI file
# beside itself, zqwfmt loads the plug-in beside itself), the header for host
# developers under include/.
#   cmake --install build/<preset> --prefix <folder>        the bundle in a folder
#   cpack --config build/<preset>/CPackConfig.cmake -B out   the bundle as an archive
# Hosts load the plug-in at run time, so no import library is shipped.
install(TARGETS ZQWFormattingAPI zqwfmt RUNTIME DESTINATION . LIBRARY DESTINATION .
        ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/ZQWFormattingAPI.ini DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/include/ZQWFormattingAPI.h DESTINATION include)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  string(TOLOWER ${CPACK_SYSTEM_NAME} CPACK_SYSTEM_NAME)
endif()
set(CPACK_PACKAGE_VENDOR "ZQWFormattingAPI")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Formatting plug-in for vehicle-diagnostics hosts")
set(CPACK_STRIP_FILES ON)
include(CPack)
