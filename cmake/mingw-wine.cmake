# What the Windows toolchain files share: the mingw-w64 cross tree of
# ZQW_MINGW_TRIPLET, and wine with a prefix of ZQW_WINE_ARCH (win32, win64)
# as the tests' runner.

# Headers and libraries come from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZQW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the cross-built executables through wine (wine-emulator.sh), so
# that one ctest drives both builds the same way: in a wine prefix of this
# build (not the user's ~/.wine) of the build's own architecture, quiet,
# without the .NET and HTML run-times that a new prefix would otherwise try to
# install, and with the ANSI code page 1252 of a Western European Windows
# whatever the user's locale. Scripts that run an executable through the
# emulator get the same.
set(ZQW_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${ZQW_WINE_PREFIX} WINEARCH=${ZQW_WINE_ARCH} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh)
