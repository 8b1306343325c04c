# Run as a script (cmake -P) at build time: takes MEMBER out of the run-time
# archive ARCHIVE and writes it to OUTPUT with its references to the kernel32
# imports in RENAMES ("import=name" pairs separated by commas) pointing at
# `name` instead, with AR and OBJCOPY of the target's binutils, and NM to
# check that the member refers to every import named and, afterwards, to none
# of them.
# A run-time whose member no longer looks as expected stops the build rather
# than linking an object that keeps its handles again.
cmake_minimum_required(VERSION 3.25)

foreach(required ARCHIVE MEMBER OUTPUT RENAMES AR OBJCOPY NM)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "release-runtime-object: ${required} is not set")
  endif()
endforeach()

string(REPLACE "," ";" RENAMES "${RENAMES}")
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
set(work_dir ${output_dir}/extracted)
file(MAKE_DIRECTORY ${work_dir})
execute_process(COMMAND ${AR} x ${ARCHIVE} ${MEMBER} WORKING_DIRECTORY ${work_dir}
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MEMBER} is not in ${ARCHIVE}: ${error}")
endif()

function(undefined_symbols object out)
  execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${object}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${object}")
  endif()
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

undefined_symbols(${work_dir}/${MEMBER} before)
set(imports)
set(redefinitions)
foreach(rename IN LISTS RENAMES)
  string(REGEX REPLACE "=.*" "" import "${rename}")
  if(NOT import IN_LIST before)
    message(FATAL_ERROR "${MEMBER} of ${ARCHIVE} no longer refers to ${import}")
  endif()
  list(APPEND imports ${import})
  list(APPEND redefinitions --redefine-sym ${rename})
endforeach()

execute_process(COMMAND ${OBJCOPY} ${redefinitions} ${work_dir}/${MEMBER} ${OUTPUT}
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJCOPY} failed on ${MEMBER}: ${error}")
endif()

undefined_symbols(${OUTPUT} after)
foreach(import IN LISTS imports)
  if(import IN_LIST after)
    message(FATAL_ERROR "${OUTPUT} still refers to ${import}")
  endif()
endforeach()
