# Cross-build of the Linux library for 64-bit ARM (aarch64) with Debian's
# cross compiler (package g++-aarch64-linux-gnu, whose sysroot is
# /usr/aarch64-linux-gnu). CTest runs the tests through qemu's user-mode
# emulator (package qemu-user) with that sysroot's loader and libraries.
set(ZQW_CROSS_TRIPLET aarch64-linux-gnu)
set(ZQW_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
