# What the Windows toolchain files share: Debian's mingw-w64 compilers and
# cross tree of ZQW_MINGW_TRIPLET, and wine with a prefix of ZQW_WINE_ARCH
# (win32, win64) as the tests' runner. The run-times are linked statically
# (see the top-level CMakeLists.txt), so nothing of them ships.
#
# Two thread models, two drivers: the DLL's targets (the plug-in, the module's
# code and the code-page library it links) are compiled and linked by the
# win32 model's driver, everything else (zqwfmt, the tests, GoogleTest) by the
# posix one. Why, and what else the DLL does so that an unload keeps nothing:
# src/module/runtime_objects_win32.cpp. CMake knows the posix driver as the
# compiler; ZQW_DLL_LAUNCHER (set on the DLL's targets in src/CMakeLists.txt)
# heads each of their compile and link lines with the driver that runs them
# instead, so that the line says which one builds the DLL.
set(CMAKE_C_COMPILER ${ZQW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQW_MINGW_TRIPLET}-g++-posix)
set(ZQW_DLL_CXX_COMPILER ${ZQW_MINGW_TRIPLET}-g++-win32)
set(ZQW_DLL_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/mingw-win32-thread-model.sh ${ZQW_DLL_CXX_COMPILER})
set(CMAKE_RC_COMPILER ${ZQW_MINGW_TRIPLET}-windres)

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
# whatever the user's locale; wine's lock errors fail the run (err:sync,
# wine-emulator.sh says why). Scripts that run an executable through the
# emulator get the same.
set(ZQW_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${ZQW_WINE_PREFIX} WINEARCH=${ZQW_WINE_ARCH} WINEDEBUG=-all,err+sync
    WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh)
