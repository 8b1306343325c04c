# The release bundle of one target, laid out as a user copies it: the
# plug-in, zqwfmt and the INI file side by side (the plug-in reads the INI file
# beside itself, zqwfmt loads the plug-in beside itself), the README, the
# header for host developers under include/ and the CMake package that finds
# them under lib/cmake/.
#   cmake --install build/<preset> --prefix <folder>        the bundle in a folder
#   cpack --config build/<preset>/CPackConfig.cmake -B out   the bundle as an archive
# On Windows the bundle also holds the DLL's import library under lib/
# (src/api/CMakeLists.txt).
install(TARGETS ZQWFormattingAPI zqwfmt RUNTIME DESTINATION . LIBRARY DESTINATION .
        ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/ZQWFormattingAPI.ini ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/include/ZQWFormattingAPI.h DESTINATION include)
include(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake)

# The archive is named after its target: win32, win64, linux-x86_64,
# linux-aarch64, linux-armhf (the processor the toolchain file names).
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(ZQW_ARCHIVE_EXTENSION zip)
  math(EXPR ZQW_POINTER_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_SYSTEM_NAME win${ZQW_POINTER_BITS})
else()
  set(CPACK_GENERATOR TGZ)
  set(ZQW_ARCHIVE_EXTENSION tar.gz)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  string(TOLOWER ${CPACK_SYSTEM_NAME} CPACK_SYSTEM_NAME)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(ZQW_ARCHIVE ${CPACK_PACKAGE_FILE_NAME}.${ZQW_ARCHIVE_EXTENSION})
set(CPACK_PACKAGE_VENDOR "ZQWFormattingAPI")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Formatting plug-in for vehicle-diagnostics hosts")
# The archive's executables carry no symbols (the 32-bit DLL shrinks to less
# than half); debug-symbols.cmake keeps them in a second archive beside it.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debug-symbols.cmake)
set(CPACK_ZQW_DEBUG_FILE_LIST ${PROJECT_BINARY_DIR}/debug-symbol-files.txt)
file(GENERATE OUTPUT ${CPACK_ZQW_DEBUG_FILE_LIST}
     CONTENT "$<TARGET_FILE:ZQWFormattingAPI>;$<TARGET_FILE:zqwfmt>")
set(CPACK_ZQW_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_ZQW_ARCHIVE_EXTENSION ${ZQW_ARCHIVE_EXTENSION})
include(CPack)
