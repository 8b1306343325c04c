# The package's version file of each of the five targets, as the build of
# each writes it, asked by a native x86-64 Linux project and by a 32-bit
# mingw-w64 one: each finds only the package of its own target and is told
# why the others do not serve it. Called by CTest with -DWORK_DIR,
# -DPROJECT_SOURCE_DIR (tests/install/target_project), -DGENERATOR,
# -DMINGW_TOOLCHAIN (the 32-bit Windows toolchain file) and -DVERSION.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/package-version.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")

# bundle, system, processor (as its toolchain names it), pointer size, target
set(bundles
    "win32|Windows|i686|4|Windows x86"
    "win64|Windows|x86_64|8|Windows x86-64"
    "linux-x86_64|Linux|x86_64|8|Linux x86-64"
    "linux-aarch64|Linux|aarch64|8|Linux aarch64"
    "linux-armhf|Linux|armhf|4|Linux arm")
set(package_dirs "")
foreach(row IN LISTS bundles)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 bundle)
  list(GET row 1 system)
  list(GET row 2 processor)
  list(GET row 3 pointer_size)
  set(dir "${WORK_DIR}/packages/${bundle}")
  zqw_write_package_version_file(${dir}/ZQWFormattingAPIConfigVersion.cmake VERSION ${VERSION}
                                 SYSTEM ${system} PROCESSOR ${processor}
                                 POINTER_SIZE ${pointer_size})
  # The config file proper is the build's; here it only tells that it was read.
  file(WRITE ${dir}/ZQWFormattingAPIConfig.cmake "")
  list(APPEND package_dirs "${bundle}=${dir}")
endforeach()

# project, its toolchain file, the one bundle it must find, its target
set(projects "native||linux-x86_64|Linux x86-64" "mingw32|${MINGW_TOOLCHAIN}|win32|Windows x86")
set(problems "")
foreach(project IN LISTS projects)
  string(REPLACE "|" ";" project "${project}")
  list(GET project 0 name)
  list(GET project 1 toolchain)
  list(GET project 2 own_bundle)
  list(GET project 3 project_target)
  set(toolchain_option "")
  if(toolchain)
    set(toolchain_option "-DCMAKE_TOOLCHAIN_FILE=${toolchain}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${PROJECT_SOURCE_DIR}" -B "${WORK_DIR}/${name}"
                          -G "${GENERATOR}" ${toolchain_option} "-DZQW_PACKAGE_DIRS=${package_dirs}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the ${name} project cannot be configured:\n${out}")
  endif()
  foreach(row IN LISTS bundles)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 bundle)
    list(GET row 4 bundle_target)
    if(NOT out MATCHES "zqw-package ${bundle}: found=([A-Z01]+) versions=([^\n]*)\n")
      message(FATAL_ERROR "the ${name} project did not ask ${bundle}:\n${out}")
    endif()
    set(found "${CMAKE_MATCH_1}")
    set(versions "${CMAKE_MATCH_2}")
    set(refusal "${VERSION} (${bundle_target} plug-in; this project builds for ${project_target})")
    if(bundle STREQUAL own_bundle)
      if(NOT found)
        list(APPEND problems "the ${name} project does not find its own ${bundle}: ${versions}")
      endif()
    elseif(found)
      list(APPEND problems "the ${name} project accepts ${bundle}")
    elseif(NOT versions STREQUAL refusal)
      list(APPEND problems "the ${name} project's refusal of ${bundle} reads [${versions}], "
                           "not [${refusal}]")
    endif()
  endforeach()
endforeach()
if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "  ${problems}")
endif()
