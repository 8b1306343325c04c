# The notices step where the packages cannot be looked up (another
# distribution, which has no dpkg-query): it must succeed and write notices
# that say, for every run-time file the links took, that its terms were not
# gathered. Called by CTest with -DSCRIPT (cmake/third-party-notices.cmake),
# -DMAPS (as for the build's own notices) and -DWORK_DIR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/linked-packages.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
set(output "${WORK_DIR}/THIRD-PARTY-NOTICES.txt")
execute_process(COMMAND ${CMAKE_COMMAND} "-DMAPS=${MAPS}" "-DOUTPUT=${output}"
                        -DDPKG_QUERY=${WORK_DIR}/absent/dpkg-query -P "${SCRIPT}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${output}")
  message(FATAL_ERROR "the notices step failed without dpkg-query (${failed}):\n${out}")
endif()
file(READ "${output}" notices)
if(NOT notices MATCHES "NOT GATHERED: [^\n]*\n\\(this build ran without dpkg-query")
  message(FATAL_ERROR "the notices do not say why they were not gathered:\n${notices}")
endif()
string(REPLACE "," ";" MAPS "${MAPS}")
set(files_seen 0)
foreach(pair IN LISTS MAPS)
  string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${pair}")
  set(shipped "${CMAKE_MATCH_1}")
  zqw_statically_linked_files("${CMAKE_MATCH_2}" linked)
  foreach(file IN LISTS linked)
    math(EXPR files_seen "${files_seen} + 1")
    string(FIND "${notices}" "\n  ${shipped}: ${file}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the notices do not name ${file} of ${shipped} as not gathered:\n${notices}")
    endif()
  endforeach()
endforeach()
if(files_seen EQUAL 0)
  message(FATAL_ERROR "the link maps name no run-time file: nothing was checked")
endif()
