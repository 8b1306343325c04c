#!/bin/sh
# Compiler and linker launcher of the Windows build, for the targets that make
# up the DLL: runs the command it is given with the win32 thread model's driver
# in place of the posix one ("i686-w64-mingw32-g++-posix" becomes
# "i686-w64-mingw32-g++-win32"), the rest of the command unchanged. The
# toolchain file says why the DLL needs that model.
driver=$1
shift
exec "${driver%-posix}-win32" "$@"
