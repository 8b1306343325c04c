# Makes the build's Debian packages with cpack and checks them as Debian's
# tools and a user see them: the control fields, lintian (no error, and no
# warning but those docs/releasing.md names), the checksum files, zqwfmt and
# a host built against the development package run from the unpacked tree,
# and, where DPKG_ROOT_INSTALL is set, the pair installed into a throw-away
# dpkg root, used there and purged again. Called by CTest with -DCPACK,
# -DBUILD_DIR, -DWORK_DIR, -DARCHITECTURE (Debian's), -DVERSION, -DLINTIAN,
# -DCOMPILER (the target's C++ compiler, which compiles the C host), -DHOST_SOURCE,
# -DDPKG_ROOT_INSTALL (ON or OFF) and -DEMULATOR (runner, if any).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CPACK} --config "${BUILD_DIR}/CPackDebianConfig.cmake" -B "${WORK_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
set(runtime zqwformattingapi)
set(development zqwformattingapi-dev)
foreach(package IN ITEMS runtime development)
  set(${package}_deb "${WORK_DIR}/${${package}}_${VERSION}_${ARCHITECTURE}.deb")
  if(failed OR NOT EXISTS "${${package}_deb}")
    message(FATAL_ERROR "cpack did not make ${${package}_deb}:\n${out}")
  endif()
  file(SHA256 "${${package}_deb}" hash)
  get_filename_component(name "${${package}_deb}" NAME)
  file(READ "${${package}_deb}.sha256" listed)
  if(NOT listed STREQUAL "${hash}  ${name}\n")
    message(FATAL_ERROR "${name}.sha256 holds [${listed}], not the package's ${hash}")
  endif()
endforeach()

# The fields a Debian tool reads.
set(expected_fields
    "runtime:Package=${runtime}" "development:Package=${development}"
    "runtime:Depends=^libc6 \\(>= [0-9.]+\\),.*libstdc\\+\\+6 \\(>= [0-9.]+\\)"
    "development:Depends=^${runtime} \\(= ${VERSION}\\)$")
foreach(package IN ITEMS runtime development)
  list(APPEND expected_fields "${package}:Version=^${VERSION}$"
       "${package}:Architecture=^${ARCHITECTURE}$" "${package}:Maintainer=^[^<>]+ <[^@<>]+@[^@<>]+>$")
endforeach()
foreach(expected IN LISTS expected_fields)
  string(REGEX MATCH "^([a-z]+):([A-Za-z]+)=(.*)$" ignored "${expected}")
  set(package ${CMAKE_MATCH_1})
  set(field ${CMAKE_MATCH_2})
  set(pattern "${CMAKE_MATCH_3}")
  zqw_run("dpkg-deb -f" dpkg-deb -f "${${package}_deb}" ${field})
  string(STRIP "${out}" value)
  if(NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${${package}} has ${field}: [${value}], which does not match ${pattern}")
  endif()
endforeach()

# lintian: errors fail, and so does any warning that the docs do not name.
set(named_warnings maintscript-calls-ldconfig)
execute_process(COMMAND ${LINTIAN} --no-cfg "${runtime_deb}" "${development_deb}"
                OUTPUT_VARIABLE report ERROR_VARIABLE lintian_err RESULT_VARIABLE status)
# 0: nothing failed; 1: an error was found (reported below); else it did not run.
if(NOT status MATCHES "^[01]$")
  message(FATAL_ERROR "lintian did not run (${status}):\n${report}${lintian_err}")
endif()
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]+" findings "${report}")
foreach(finding IN LISTS findings)
  string(STRIP "${finding}" finding)
  string(REGEX MATCH "^([EW]): [^:]+: ([^ ]+)" ignored "${finding}")
  if(CMAKE_MATCH_1 STREQUAL "E" OR NOT CMAKE_MATCH_2 IN_LIST named_warnings)
    message(FATAL_ERROR "lintian: ${finding}\n${report}${lintian_err}")
  endif()
endforeach()

# Unpacked, the runtime package's zqwfmt finds the plug-in under lib/ by
# itself, and a host compiled against the development package's header loads
# the plug-in from its folder.
set(tree "${WORK_DIR}/unpacked")
foreach(package IN ITEMS runtime development)
  zqw_run("dpkg-deb -x" dpkg-deb -x "${${package}_deb}" "${tree}")
endforeach()
set(expected_out "Date invalide\n05 / 03 / 2012\n")
zqw_expect_output("the unpacked zqwfmt" "${expected_out}" "${WORK_DIR}" ${EMULATOR}
                  "${tree}/usr/bin/zqwfmt" API_DATE_from_JJMMAA_BCD 051312 050312)
set(host "${WORK_DIR}/host")
zqw_run("the host's build" ${COMPILER} -x c -std=c11 -Wall -Wextra -Werror -I "${tree}/usr/include"
    "${HOST_SOURCE}" -o "${host}" -ldl)
zqw_expect_output("the host on the unpacked plug-in" "${expected_out}"
                  "${tree}/usr/lib/ZQWFormattingAPI" ${EMULATOR} "${host}")

if(NOT DPKG_ROOT_INSTALL)
  return()
endif()
# A throw-away dpkg root holds only these packages: their dependencies are
# the build machine's. The maintainer scripts run outside the root, where a
# stand-in ldconfig records its call instead of touching the machine's cache.
set(root "${WORK_DIR}/root")
set(stand_ins "${WORK_DIR}/stand-ins")
foreach(folder IN ITEMS var/lib/dpkg/updates var/lib/dpkg/info var/lib/dpkg/triggers)
  file(MAKE_DIRECTORY "${root}/${folder}")
endforeach()
file(TOUCH "${root}/var/lib/dpkg/status")
file(WRITE "${stand_ins}/ldconfig" "#!/bin/sh\necho \"$@\" >> \"${WORK_DIR}/ldconfig-calls\"\n")
file(CHMOD "${stand_ins}/ldconfig" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(dpkg ${CMAKE_COMMAND} -E env "PATH=${stand_ins}:$ENV{PATH}" dpkg "--root=${root}"
         --force-depends --force-script-chrootless --force-not-root --log=/dev/null)
zqw_run("dpkg --install" ${dpkg} --install "${runtime_deb}" "${development_deb}")
if(NOT EXISTS "${WORK_DIR}/ldconfig-calls")
  message(FATAL_ERROR "the runtime package's postinst did not run")
endif()
zqw_expect_output("the installed zqwfmt" "${expected_out}" "${WORK_DIR}" "${root}/usr/bin/zqwfmt"
                  API_DATE_from_JJMMAA_BCD 051312 050312)
foreach(installed IN ITEMS usr/share/man/man1/zqwfmt.1.gz
                           usr/share/bash-completion/completions/zqwfmt
                           usr/lib/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfig.cmake
                           usr/lib/ZQWFormattingAPI/ZQWFormattingAPI.ini)
  if(NOT EXISTS "${root}/${installed}")
    message(FATAL_ERROR "dpkg --install left no ${installed}")
  endif()
endforeach()
zqw_run("dpkg --purge" ${dpkg} --purge ${development} ${runtime})
file(GLOB_RECURSE left RELATIVE "${root}" "${root}/usr/*")
if(left)
  message(FATAL_ERROR "dpkg --purge left ${left}")
endif()
