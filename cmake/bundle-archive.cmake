# The release archive of one target, named after it: win32, win64,
# linux-x86_64, linux-aarch64, linux-armhf (the processor the toolchain file
# names), made by cpack from the `bundle` component (packaging.cmake):
#   cpack --config build/<preset>/CPackConfig.cmake -B out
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
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};bundle;/")
# The archive's executables carry no symbols (the 32-bit DLL shrinks to less
# than half); debug-symbols.cmake keeps them in a second archive beside it.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debug-symbols.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/bundle-checksums.cmake)
set(CPACK_ZQW_DEBUG_FILE_LIST ${PROJECT_BINARY_DIR}/debug-symbol-files.txt)
file(GENERATE OUTPUT ${CPACK_ZQW_DEBUG_FILE_LIST}
     CONTENT "$<TARGET_FILE:ZQWFormattingAPI>;$<TARGET_FILE:zqwfmt>")
set(CPACK_ZQW_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_ZQW_CPACK ${CMAKE_CPACK_COMMAND})

# Two builds of one commit give the same archives, byte for byte, wherever and
# whenever they are made: the files' paths and the PE time stamps are fixed by
# the build (release-build.cmake); here the entries' times (the commit's,
# bundle-cpack-settings.cmake), their modes whatever the builder's umask, and
# their owner (cpack's archives name root) and order (the install's).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/bundle-cpack-settings.cmake)
set(CPACK_ZQW_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(ZQW_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${ZQW_DIRECTORY_PERMISSIONS})

# The debug archive is packed by a second cpack run of its own configuration,
# started by debug-symbols.cmake, with the same settings.
set(CPACK_ZQW_DEBUG_CONFIG ${PROJECT_BINARY_DIR}/CPackDebugConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_ZQW_DEBUG_CONFIG} CONTENT [[
set(CPACK_GENERATOR "@CPACK_GENERATOR@")
set(CPACK_PACKAGE_NAME "@PROJECT_NAME@")
set(CPACK_PACKAGE_VERSION "@PROJECT_VERSION@")
set(CPACK_PACKAGE_DESCRIPTION "The debug information of the @PROJECT_NAME@ bundle")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_STRIP_FILES OFF)
set(CPACK_PROJECT_CONFIG_FILE "@CPACK_PROJECT_CONFIG_FILE@")
set(CPACK_ZQW_SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS "@ZQW_DIRECTORY_PERMISSIONS@")
]] @ONLY)
include(CPack)
