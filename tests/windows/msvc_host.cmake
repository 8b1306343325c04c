# Builds the host of msvc_host/ as Visual Studio's tools would (clang in the
# MSVC ABI, lld-link) against the DLL's ZQWFormattingAPI.lib, and against an
# import library that imports by ordinal, made from the same export table
# with every name hidden, and runs both beside the DLL and its INI. Called by
# CTest with -DCLANG, -DLLD_LINK, -DDLLTOOL, -DMACHINE (i386, i386:x86-64),
# -DTARGET (clang's), -DINCLUDE_DIR, -DHOST_DIR, -DDEF (the DLL's .def),
# -DIMPORT_LIBRARY (its .lib), -DPLUGIN, -DINI, -DWORK_DIR and -DEMULATOR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${PLUGIN}" "${INI}" DESTINATION "${WORK_DIR}")

# The stdcall names of KERNEL32 that the host calls, exported without @n;
# 64-bit Windows has one calling convention, whose names have no @n at all.
file(READ "${HOST_DIR}/kernel32.def" kernel32)
if(NOT MACHINE STREQUAL "i386")
  string(REGEX REPLACE "@[0-9]+" "" kernel32 "${kernel32}")
endif()
file(WRITE "${WORK_DIR}/kernel32.def" "${kernel32}")
zqw_run("the KERNEL32 import library" IN "${WORK_DIR}"
        ${DLLTOOL} -m ${MACHINE} -k -d kernel32.def -l kernel32.lib)
file(READ "${DEF}" by_name)
string(REGEX REPLACE "(\n  [A-Za-z]+ @[0-9]+)" "\\1 NONAME" by_ordinal "${by_name}")
if(by_ordinal STREQUAL by_name)
  message(FATAL_ERROR "${DEF} has no \"<name> @<ordinal>\" line")
endif()
file(WRITE "${WORK_DIR}/by_ordinal.def" "${by_ordinal}")
zqw_run("the import library by ordinal" IN "${WORK_DIR}"
        ${DLLTOOL} -m ${MACHINE} -d by_ordinal.def -l by_ordinal.lib)

zqw_run("the host's compile" IN "${WORK_DIR}"
        ${CLANG} --target=${TARGET} -ffreestanding -fno-builtin -O1 -Wall -Wextra -Werror
        -I "${INCLUDE_DIR}" -c "${HOST_DIR}/host.c" -o host.obj)
set(expected_out "12\n05 / 03 / 2012\n")
foreach(way IN ITEMS by_name by_ordinal)
  if(way STREQUAL by_name)
    set(library "${IMPORT_LIBRARY}")
  else()
    set(library by_ordinal.lib)
  endif()
  zqw_run("the link ${way}" IN "${WORK_DIR}"
          ${LLD_LINK} /nologo /nodefaultlib /entry:HostEntry /subsystem:console host.obj
          "${library}" kernel32.lib /out:host_${way}.exe)
  zqw_expect_output("the host linked ${way}" "${expected_out}" "${WORK_DIR}" ${EMULATOR}
                    host_${way}.exe)
  message(STATUS "the host linked ${way} converts through ${PLUGIN}")
endforeach()
