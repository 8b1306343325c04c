# Configures and builds the project of consumer/ with the plug-in from the
# source tree, by add_subdirectory and by FetchContent, and checks that the
# plug-in adds no tests, install rules or CPack settings to it and needs no
# GoogleTest, that its targets are aliases with the header's folder, and that
# the built host runs beside the plug-in it copied. Both ways are configured
# in one build folder, the second after the first's cache entries of the
# plug-in and of FetchContent are removed, and build the plug-in into the
# same folder with the same commands: the second way compiles nothing again,
# but links and copies the host anew. Called by CTest with
# -DWORK_DIR, -DSOURCE_DIR (the plug-in's), -DCONSUMER_DIR, -DHOST_SOURCE and
# -DGENERATOR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")

file(MAKE_DIRECTORY "${WORK_DIR}")

set(build "${WORK_DIR}/build")
foreach(way IN ITEMS add_subdirectory FetchContent)
  set(run_dir "${WORK_DIR}")
  # What the first way left that the second must make again.
  file(REMOVE_RECURSE "${build}/installed")
  file(GLOB host_files "${build}/zqw_consumer_host*" "${build}/ZQWFormattingAPI.*")
  if(host_files)
    file(REMOVE ${host_files})
  endif()
  # No GoogleTest may be looked for: the tests stay out of a consumer's build.
  zqw_run("configuring the consumer (${way})" IN "${run_dir}"
      ${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${build}" -G "${GENERATOR}" -U "ZQW_*"
      -U "FETCHCONTENT_*" -U "ZQWFormattingAPI_*" -U "zqwformattingapi_*" -DZQW_WAY=${way}
      -DZQW_SOURCE_DIR=${SOURCE_DIR} -DZQW_HOST_SOURCE=${HOST_SOURCE}
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  foreach(target IN ITEMS Headers Plugin)
    if(NOT out MATCHES "zqw-target ZQWFormattingAPI::${target}: aliased=[^ ]+ includes=${SOURCE_DIR}/include\n")
      message(FATAL_ERROR "${way}: ZQWFormattingAPI::${target} is no alias with the header's folder:\n${out}")
    endif()
  endforeach()

  zqw_run("listing the consumer's tests (${way})" IN "${run_dir}"
          ${CMAKE_CTEST_COMMAND} -N --test-dir "${build}")
  if(NOT out MATCHES "Total Tests: 0\n")
    message(FATAL_ERROR "${way}: the consumer's build has tests of the plug-in:\n${out}")
  endif()
  file(READ "${build}/CPackConfig.cmake" cpack_config)
  if(NOT cpack_config MATCHES "set\\(CPACK_PACKAGE_FILE_NAME \"zqw-consumer-2.0\"\\)"
     OR cpack_config MATCHES "ZQW|bundle")
    message(FATAL_ERROR "${way}: the consumer's CPack settings were changed:\n${cpack_config}")
  endif()

  zqw_run("building the consumer's host (${way})" IN "${run_dir}"
      ${CMAKE_COMMAND} --build "${build}" --target zqw_consumer_host)
  zqw_run("installing the consumer (${way})" IN "${run_dir}"
      ${CMAKE_COMMAND} --install "${build}" --prefix "${build}/installed")
  file(GLOB_RECURSE installed RELATIVE "${build}/installed" "${build}/installed/*")
  if(NOT installed STREQUAL "bin/zqw_consumer_host")
    message(FATAL_ERROR "${way}: the consumer's install holds ${installed}, "
                        "not its host alone")
  endif()

  # The host loads the plug-in from the current folder.
  set(run_dir "${build}")
  zqw_run("the consumer's host (${way})" IN "${run_dir}" "${build}/zqw_consumer_host")
  if(NOT out STREQUAL "Date invalide\n05 / 03 / 2012\n")
    message(FATAL_ERROR "${way}: the host printed [${out}]")
  endif()
endforeach()
