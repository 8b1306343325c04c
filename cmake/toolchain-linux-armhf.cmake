# Cross-build of the Linux library for 32-bit ARM with hardware floating point
# (armhf: ARMv7, Thumb-2, VFPv3-D16, Debian's baseline) with Debian's cross
# compiler (package g++-arm-linux-gnueabihf, whose sysroot is
# /usr/arm-linux-gnueabihf). CTest runs the tests through qemu's user-mode
# emulator (package qemu-user) with that sysroot's loader and libraries.
set(ZQW_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZQW_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR armhf)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
