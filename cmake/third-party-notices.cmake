# Run as a script (cmake -P) after the shipped files are linked: writes
# OUTPUT, the bundle's THIRD-PARTY-NOTICES.txt, from the linker map files of
# the shipped files, MAPS ("<shipped file name>=<map file>" pairs separated by
# commas). Every package whose static archives or objects a link took is
# named with its version and what each shipped file took from it, followed by
# the copyright file Debian installs with it, which states its licence.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/linked-packages.cmake)

string(REPLACE "," ";" MAPS "${MAPS}")
set(packages "")
set(summary "")
foreach(pair IN LISTS MAPS)
  string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${pair}")
  set(shipped "${CMAKE_MATCH_1}")
  zqw_statically_linked_files("${CMAKE_MATCH_2}" linked)
  set(shipped_packages "")
  foreach(file IN LISTS linked)
    zqw_debian_package_of("${file}" package)
    get_filename_component(name "${file}" NAME)
    list(APPEND shipped_packages ${package})
    list(APPEND "taken_${package}" "${name}")
  endforeach()
  list(REMOVE_DUPLICATES shipped_packages)
  string(APPEND summary "${shipped} contains code of:\n")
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

set(rule "================================================================================")
set(text "THIRD-PARTY NOTICES

The files of this bundle were linked with parts of the compiler's and the
system's run-time libraries, copied into them. This file names each component
they contain, with its version, and gives its copyright and licence as the
Debian package it came from states them. It covers third-party code only.

${summary}")
# Packages built from one source often share one copyright file (Debian links
# their documentation folders): its text is given once, under all of them.
set(copyright_files "")
foreach(package IN LISTS packages)
  execute_process(COMMAND dpkg-query -W "-f=\${Version}\\t\${source:Package}" ${package}
                  OUTPUT_VARIABLE fields RESULT_VARIABLE failed)
  if(failed OR NOT fields MATCHES "^([^\t]+)\t(.+)$")
    message(FATAL_ERROR "dpkg-query knows no version of ${package}")
  endif()
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "${package} has no ${copyright}: reinstall it with its documentation")
  endif()
  file(REAL_PATH "${copyright}" copyright)
  string(MD5 key "${copyright}")
  list(APPEND copyright_files "${copyright}")
  list(APPEND "named_${key}" "${package} ${CMAKE_MATCH_1} (of ${CMAKE_MATCH_2})")
endforeach()
list(REMOVE_DUPLICATES copyright_files)
foreach(copyright IN LISTS copyright_files)
  string(MD5 key "${copyright}")
  list(JOIN "named_${key}" "\n" named)
  file(READ "${copyright}" terms)
  string(APPEND text "\n${rule}\n${named}\nFrom ${copyright}:\n${rule}\n\n${terms}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
