# Installs the build with `cmake --install`, one component at a time and as a
# whole, and checks each layout; builds the host project of host/ against the
# installed CMake package (for the build's target, with its toolchain file and
# compiler flags) and runs the host beside the plug-in it copied, and runs the
# installed zqwfmt on the installed plug-in. Called by CTest with
# -DBUILD_DIR, -DWORK_DIR, -DHOST_SOURCE_DIR, -DGENERATOR, -DEXECUTABLE_SUFFIX,
# -DLIBRARY (the plug-in's file name), -DBINDIR, -DLIBDIR, -DINCLUDEDIR and
# -DDATAROOTDIR (the build's GNUInstallDirs folders), -DIMPORT_LIBRARY (the
# DLL's import libraries and .def under LIBDIR, with commas; empty elsewhere), -DTOOLCHAIN_FILE and
# -DC_FLAGS (if any) and -DEMULATOR (runner, if any). On Windows it also asks
# the package which import library a Visual Studio host and a mingw-w64 host
# link (import_library_project/).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
string(REPLACE "," ";" IMPORT_LIBRARY "${IMPORT_LIBRARY}")
file(REMOVE_RECURSE "${WORK_DIR}")

# What each component installs. zqwfmt's manual page and shell completion
# belong to tools and may be there.
set(plugin_dir "${LIBDIR}/ZQWFormattingAPI")
set(doc_dir "${DATAROOTDIR}/doc/ZQWFormattingAPI")
set(runtime "${plugin_dir}/${LIBRARY}" "${plugin_dir}/ZQWFormattingAPI.ini"
            "${doc_dir}/MANUAL.md" "${doc_dir}/CHANGELOG.md"
            "${doc_dir}/THIRD-PARTY-NOTICES.txt")
set(development "${INCLUDEDIR}/ZQWFormattingAPI.h"
                "${LIBDIR}/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfig.cmake"
                "${LIBDIR}/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfigVersion.cmake"
                ${IMPORT_LIBRARY})
set(tools "${BINDIR}/zqwfmt${EXECUTABLE_SUFFIX}")
set(tools_extras "^${DATAROOTDIR}/(man/man1/zqwfmt\\.1(\\.gz)?|bash-completion/completions/zqwfmt)$")

# install_and_check(prefix expected [COMPONENT name]): installs into prefix and
# checks that it holds the expected files, and no others but the tools' extras.
function(install_and_check prefix expected)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  set(component_option "")
  if(ARG_COMPONENT)
    set(component_option --component ${ARG_COMPONENT})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                          ${component_option}
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} ${component_option} failed")
  endif()
  file(GLOB_RECURSE files RELATIVE "${prefix}" "${prefix}/*")
  if(NOT ARG_COMPONENT OR ARG_COMPONENT STREQUAL "tools")
    list(FILTER files EXCLUDE REGEX "${tools_extras}")
  endif()
  list(SORT files)
  list(SORT expected)
  if(NOT files STREQUAL expected)
    message(FATAL_ERROR "cmake --install ${component_option} gives\n  ${files}\nnot\n  ${expected}")
  endif()
endfunction()

foreach(component IN ITEMS runtime development tools)
  install_and_check("${WORK_DIR}/${component}" "${${component}}" COMPONENT ${component})
endforeach()
set(prefix "${WORK_DIR}/installed")
install_and_check("${prefix}" "${runtime};${development};${tools}")

# A cross-compiling toolchain looks for packages inside the target's sysroot
# only: there the host author names the package's folder.
if(TOOLCHAIN_FILE)
  set(locate -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
             -DZQWFormattingAPI_DIR=${prefix}/${LIBDIR}/cmake/ZQWFormattingAPI)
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

# The host that loads the plug-in, and the one linked against it (which finds
# it beside itself on Windows, and through its run path elsewhere).
set(expected_out "Date invalide\n05 / 03 / 2012\n")
foreach(host IN ITEMS zqw_package_host zqw_package_linked_host)
  zqw_expect_output(${host} "${expected_out}" "${host_build}"
                    ${EMULATOR} "${host_build}/${host}${EXECUTABLE_SUFFIX}")
endforeach()

# On Windows the plug-in target links the import library of the host's
# toolchain: Visual Studio's for one of its kind, mingw-w64's otherwise.
if(IMPORT_LIBRARY)
  foreach(pair IN ITEMS "ON=ZQWFormattingAPI.lib" "OFF=libZQWFormattingAPI.dll.a")
    string(REGEX MATCH "^([A-Z]+)=(.+)$" ignored "${pair}")
    set(expected_library "${prefix}/${LIBDIR}/${CMAKE_MATCH_2}")
    zqw_run("the import library project (MSVC ${CMAKE_MATCH_1})" IN "${WORK_DIR}"
            ${CMAKE_COMMAND} -S "${HOST_SOURCE_DIR}/../import_library_project"
            -B "${WORK_DIR}/import-library-${CMAKE_MATCH_1}" ${locate}
            -DZQW_SIMULATE_MSVC=${CMAKE_MATCH_1})
    if(NOT out MATCHES "zqw-plugin SHARED_LIBRARY links ${expected_library}\n")
      message(FATAL_ERROR "the plug-in target does not link ${expected_library}:\n${out}")
    endif()
  endforeach()
endif()

# The installed zqwfmt, which finds the installed plug-in by itself, and the
# plug-in the INI beside it.
zqw_expect_output("the installed zqwfmt" "${expected_out}" "${prefix}"
                  ${EMULATOR} "${BINDIR}/zqwfmt${EXECUTABLE_SUFFIX}" API_DATE_from_JJMMAA_BCD
                  051312 050312)
