# What the Windows toolchain files share: Debian's mingw-w64 compilers and
# cross tree of ZQW_MINGW_TRIPLET, and wine with a prefix of ZQW_WINE_ARCH
# (win32, win64) as the tests' runner. The run-times are linked statically
# (see the top-level CMakeLists.txt), so nothing of them ships.
#
# mingw-w64 comes in two thread models, and the build uses both:
# - the DLL (and the module's code it links) is built with the win32 model.
#   The posix model's C++ and GCC run-times bring in the winpthreads library,
#   which takes a thread-local-storage index (and two kernel objects) at
#   every load of the DLL and never gives it back: a process has about 1,088
#   such indexes, so a host that loads and unloads the plug-in dies at about
#   the thousandth load. The win32 model has no std::mutex or std::thread,
#   which the module does not need (its first fills wait on the system's own
#   lock and condition, see src/config/fill_gate.h). Two objects of its run-time still make
#   kernel objects that they never release; the DLL links copies of them
#   whose locks and index it releases at the unload
#   (cmake/mingw-runtime-objects.cmake);
# - zqwfmt, the tests and GoogleTest are built with the posix model, whose
#   std::mutex and std::thread they use, and are loaded once per process.
# The compilers below are the posix ones; ZQW_DLL_LAUNCHER swaps in the win32
# driver for the DLL's targets (src/CMakeLists.txt).
set(CMAKE_C_COMPILER ${ZQW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQW_MINGW_TRIPLET}-g++-posix)
set(ZQW_DLL_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/mingw-win32-thread-model.sh)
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
# whatever the user's locale. Scripts that run an executable through the
# emulator get the same.
set(ZQW_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${ZQW_WINE_PREFIX} WINEARCH=${ZQW_WINE_ARCH} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh)
