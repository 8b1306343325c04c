# Installs the build with `cmake --install`, builds the host project of host/
# against the installed CMake package (for the build's target, with its
# toolchain file and compiler flags) and runs the host beside the plug-in it
# copied. Called by CTest with -DBUILD_DIR, -DWORK_DIR, -DHOST_SOURCE_DIR,
# -DGENERATOR, -DEXECUTABLE_SUFFIX, -DTOOLCHAIN_FILE and -DC_FLAGS (if any) and
# -DEMULATOR (runner, if any).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/installed")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()

# A cross-compiling toolchain looks for packages inside the target's sysroot
# only: there the host author names the package's folder.
if(TOOLCHAIN_FILE)
  set(locate -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
             -DZQWFormattingAPI_DIR=${prefix}/lib/cmake/ZQWFormattingAPI)
else()
  set(locate -DCMAKE_PREFIX_PATH=${prefix})
endif()
set(host_build "${WORK_DIR}/host")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${HOST_SOURCE_DIR}" -B "${host_build}" -G "${GENERATOR}"
                        ${locate} "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the host project cannot be configured against the package:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${host_build}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the host project cannot be built:\n${out}")
endif()

execute_process(COMMAND ${EMULATOR} "${host_build}/zqw_package_host${EXECUTABLE_SUFFIX}"
                WORKING_DIRECTORY "${host_build}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
# The host prints in text mode, which ends a line with CR LF on Windows.
string(REPLACE "\r\n" "\n" out "${out}")
set(expected_out "Date invalide\n05 / 03 / 2012\n")
if(NOT status STREQUAL "0" OR NOT out STREQUAL expected_out)
  message(FATAL_ERROR "the host: exit status ${status}, output\n[${out}]\nexpected\n"
                      "[${expected_out}]\n${err}")
endif()
