# Cross-build of the 32-bit Windows DLL, the product hosts load today, with
# Debian's mingw-w64 (packages g++-mingw-w64-i686 and mingw-w64-tools).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZQW_MINGW_TRIPLET i686-w64-mingw32)
# Tests under wine in a 32-bit prefix, as on a 32-bit Windows.
set(ZQW_WINE_ARCH win32)
# The oldest Windows the DLL loads on, as the system headers number it: XP
# (SP3), still found beside old diagnostics hosts. A newer function does not
# compile.
set(ZQW_DLL_WINDOWS_VERSION 0x0501)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
