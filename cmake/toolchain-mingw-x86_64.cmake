# Cross-build of the 64-bit Windows DLL with Debian's mingw-w64 (packages
# g++-mingw-w64-x86-64 and mingw-w64-tools), for 64-bit host processes, which
# cannot load the 32-bit DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZQW_MINGW_TRIPLET x86_64-w64-mingw32)
# Tests under wine in a 64-bit prefix.
set(ZQW_WINE_ARCH win64)
# The oldest Windows the DLL loads on, as the system headers number it: Vista.
set(ZQW_DLL_WINDOWS_VERSION 0x0600)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
