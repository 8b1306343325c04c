# What the ARM Linux toolchain files share: Debian's cross compiler of
# ZQW_CROSS_TRIPLET, its sysroot /usr/<triplet>, and the user-mode emulator
# ZQW_QEMU as the tests' runner.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZQW_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZQW_CROSS_TRIPLET}-g++)

# Headers and libraries come from the cross tree only; programs from the host.
set(ZQW_CROSS_SYSROOT /usr/${ZQW_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${ZQW_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu runs the target's programs with the sysroot as the root of their
# loader and shared libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZQW_QEMU} -L ${ZQW_CROSS_SYSROOT})
