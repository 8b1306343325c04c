# Cross-build of the 32-bit Windows DLL with Debian's mingw-w64 (packages
# g++-mingw-w64-i686 and mingw-w64-tools). The posix thread model is the one
# whose C++ library has std::mutex and std::thread; its run-time is linked
# statically (see the top-level CMakeLists.txt), so nothing of it ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZQW_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZQW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZQW_MINGW_TRIPLET}-windres)

# Tests under wine in a 32-bit prefix, as on a 32-bit Windows.
set(ZQW_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-wine.cmake)
