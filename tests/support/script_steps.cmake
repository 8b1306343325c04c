# Steps that the tests' CMake scripts share.

# zqw_run(what [IN folder] command...): runs the command, in `folder` if
# given, and stops the script with `what` and the command's output if it
# fails; its standard output is left in `out`.
function(zqw_run what)
  set(folder "")
  if(ARGV1 STREQUAL "IN")
    set(folder WORKING_DIRECTORY "${ARGV2}")
    list(REMOVE_AT ARGN 0 1)
  endif()
  execute_process(COMMAND ${ARGN} ${folder} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${ARGN}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# zqw_expect_output(what expected folder command...): runs the command in
# `folder` and stops the script unless it exits with 0 and prints `expected`
# (with Windows' CR LF line ends read as LF).
function(zqw_expect_output what expected folder)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE status)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT status STREQUAL "0" OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${what}: exit status ${status}, output\n[${out}]\nexpected\n"
                        "[${expected}]\n${err}")
  endif()
endfunction()
