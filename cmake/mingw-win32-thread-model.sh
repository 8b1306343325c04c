#!/bin/sh
# Compiler and linker launcher of the Windows DLL's targets (see
# cmake/mingw-w64.cmake): "mingw-win32-thread-model.sh DRIVER COMMAND..." runs
# COMMAND with DRIVER, the win32 thread model's, in place of COMMAND's own
# first word, the posix driver that CMake knows as the compiler. Why the DLL
# needs that model: src/module/runtime_objects_win32.cpp.
driver=$1
shift 2
exec "$driver" "$@"
