# Builds the host of msvc_host/ as Visual Studio's tools would (clang in the
# MSVC ABI, lld-link) against the DLL's ZQWFormattingAPI.lib, and against an
# import library that imports by ordinal, made from the same export table
# with every name hidden, and runs both beside the DLL and its INI. Called by
# CTest with -DCLANG, -DLLD_LINK, -DDLLTOOL, -DMACHINE (i386, i386:x86-64),
# -DTARGET (clang's), -DINCLUDE_DIR, -DHOST_DIR, -DDEF (the DLL's .def),
# -DIMPORT_LIBRARY (its .lib), -DPLUGIN, -DINI, -DWORK_DIR and -DEMULATOR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${PLUGIN}" "${INI}" DESTINATION "${WORK_DIR}")

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${ARGN}\n${out}")
  endif()
endfunction()

# The stdcall names of KERNEL32 that the host calls, exported without @n;
# 64-bit Windows has one calling convention, whose names have no @n at all.
file(READ "${HOST_DIR}/kernel32.def" kernel32)
if(NOT MACHINE STREQUAL "i386")
  string(REGEX REPLACE "@[0-9]+" "" kernel32 "${kernel32}")
endif()
file(WRITE "${WORK_DIR}/kernel32.def" "${kernel32}")
run("the KERNEL32 import library" ${DLLTOOL} -m ${MACHINE} -k -d kernel32.def -l kernel32.lib)
file(READ "${DEF}" by_name)
string(REGEX REPLACE "(\n  [A-Za-z]+ @[0-9]+)" "\\1 NONAME" by_ordinal "${by_name}")
if(by_ordinal STREQUAL by_name)
  message(FATAL_ERROR "${DEF} has no \"<name> @<ordinal>\" line")
endif()
file(WRITE "${WORK_DIR}/by_ordinal.def" "${by_ordinal}")
run("the import library by ordinal" ${DLLTOOL} -m ${MACHINE} -d by_ordinal.def -l by_ordinal.lib)

run("the host's compile" ${CLANG} --target=${TARGET} -ffreestanding -fno-builtin -O1 -Wall -Wextra
    -Werror -I "${INCLUDE_DIR}" -c "${HOST_DIR}/host.c" -o host.obj)
set(expected_out "12\n05 / 03 / 2012\n")
foreach(way IN ITEMS by_name by_ordinal)
  if(way STREQUAL by_name)
    set(library "${IMPORT_LIBRARY}")
  else()
    set(library by_ordinal.lib)
  endif()
  run("the link ${way}" ${LLD_LINK} /nologo /nodefaultlib /entry:HostEntry /subsystem:console
      host.obj "${library}" kernel32.lib /out:host_${way}.exe)
  execute_process(COMMAND ${EMULATOR} host_${way}.exe WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status STREQUAL "0" OR NOT out STREQUAL expected_out)
    message(FATAL_ERROR "the host linked ${way}: exit status ${status}, output\n[${out}]\n"
                        "expected\n[${expected_out}]\n${err}")
  endif()
  message(STATUS "the host linked ${way} converts through ${PLUGIN}")
endforeach()
