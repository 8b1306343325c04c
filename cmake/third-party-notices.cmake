# Run as a script (cmake -P) after the shipped files are linked: writes
# OUTPUT, the bundle's THIRD-PARTY-NOTICES.txt, from the linker map files of
# the shipped files, MAPS ("<shipped file name>=<map file>" pairs separated by
# commas). Every package whose static archives or objects a link took is
# named with its version and what each shipped file took from it, followed by
# the copyright file Debian installs with it, which states its licence.
#
# Off Debian (no dpkg-query) or for a file no package owns, the terms cannot
# be looked up: the build goes on with a warning, and the notices name those
# files as not gathered, so that nobody takes the file for complete. The
# bundle test requires every notice on Debian. DPKG_QUERY, if set, names the
# dpkg-query to ask (a test names one that is absent).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/linked-packages.cmake)

if(NOT DPKG_QUERY)
  find_program(DPKG_QUERY dpkg-query)
endif()
string(REPLACE "," ";" MAPS "${MAPS}")
set(packages "")
set(summary "")
set(not_gathered "")
foreach(pair IN LISTS MAPS)
  string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${pair}")
  set(shipped "${CMAKE_MATCH_1}")
  zqw_statically_linked_files("${CMAKE_MATCH_2}" linked)
  set(shipped_packages "")
  foreach(file IN LISTS linked)
    zqw_debian_package_of("${file}" package)
    if(NOT package)
      list(APPEND not_gathered "${shipped}: ${file}")
      continue()
    endif()
    get_filename_component(name "${file}" NAME)
    list(APPEND shipped_packages ${package})
    list(APPEND "taken_${package}" "${name}")
  endforeach()
  list(REMOVE_DUPLICATES shipped_packages)
  if(shipped_packages)
    string(APPEND summary "${shipped} contains code of:\n")
  endif()
  foreach(package IN LISTS shipped_packages)
    list(REMOVE_DUPLICATES "taken_${package}")
    list(JOIN "taken_${package}" ", " taken)
    string(APPEND summary "  ${package} (${taken})\n")
    unset("taken_${package}")
  endforeach()
  list(APPEND packages ${shipped_packages})
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

# Packages built from one source often share one copyright file (Debian links
# their documentation folders): its text is given once, under all of them.
set(copyright_files "")
foreach(package IN LISTS packages)
  execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Version}\\t\${source:Package}" ${package}
                  OUTPUT_VARIABLE fields RESULT_VARIABLE failed)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(failed OR NOT fields MATCHES "^([^\t]+)\t(.+)$")
    list(APPEND not_gathered "${package}: dpkg-query knows no version of it")
  elseif(NOT EXISTS "${copyright}")
    list(APPEND not_gathered "${package}: ${copyright} is missing (reinstall it with its documentation)")
  else()
    file(REAL_PATH "${copyright}" copyright)
    string(MD5 key "${copyright}")
    list(APPEND copyright_files "${copyright}")
    list(APPEND "named_${key}" "${package} ${CMAKE_MATCH_1} (of ${CMAKE_MATCH_2})")
  endif()
endforeach()
list(REMOVE_DUPLICATES copyright_files)

set(rule "================================================================================")
set(text "THIRD-PARTY NOTICES

The files of this bundle were linked with parts of the compiler's and the
system's run-time libraries, copied into them. This file names each component
they contain, with its version, and gives its copyright and licence as the
Debian package it came from states them. It covers third-party code only.

${summary}")
if(not_gathered)
  if(NOT DPKG_QUERY OR NOT EXISTS "${DPKG_QUERY}")
    set(reason "this build ran without dpkg-query, which looks them up on Debian")
  else()
    set(reason "no Debian package gave them")
  endif()
  list(JOIN not_gathered "\n  " listed)
  string(APPEND text "
NOT GATHERED: the copyright and licence of the files below were not gathered
(${reason}).
Look each one up in the package that installed it before shipping this bundle.
  ${listed}
")
  message(WARNING "Third-party notices not gathered (${reason}):\n  ${listed}")
endif()
foreach(copyright IN LISTS copyright_files)
  string(MD5 key "${copyright}")
  list(JOIN "named_${key}" "\n" named)
  file(READ "${copyright}" terms)
  string(APPEND text "\n${rule}\n${named}\nFrom ${copyright}:\n${rule}\n\n${terms}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
