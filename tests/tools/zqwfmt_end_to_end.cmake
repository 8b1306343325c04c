# Runs the built zqwfmt as a user or a test bench does and checks its standard
# output and exit status. Called by CTest with -DZQWFMT=<executable>,
# -DWORK_DIR=<a folder without the plug-in> and -DEMULATOR=<runner, if any>.

# expect_zqwfmt(ARGS... [STDIN text] STATUS n [STDOUT text] [STDERR regex])
function(expect_zqwfmt)
  cmake_parse_arguments(RUN "" "STDIN;STATUS;STDOUT;STDERR" "ARGS" ${ARGN})
  set(stdin_file "${WORK_DIR}/zqwfmt_end_to_end.stdin")
  file(WRITE "${stdin_file}" "${RUN_STDIN}")
  execute_process(COMMAND ${EMULATOR} "${ZQWFMT}" ${RUN_ARGS}
                  WORKING_DIRECTORY "${WORK_DIR}"
                  INPUT_FILE "${stdin_file}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status STREQUAL "${RUN_STATUS}")
    message(SEND_ERROR "zqwfmt ${RUN_ARGS}: exit status ${status}, expected ${RUN_STATUS}\n${err}")
  endif()
  if(NOT out STREQUAL "${RUN_STDOUT}")
    message(SEND_ERROR "zqwfmt ${RUN_ARGS}: standard output\n[${out}]\nexpected\n[${RUN_STDOUT}]")
  endif()
  if(DEFINED RUN_STDERR AND NOT err MATCHES "${RUN_STDERR}")
    message(SEND_ERROR "zqwfmt ${RUN_ARGS}: standard error\n[${err}]\ndoes not match ${RUN_STDERR}")
  endif()
endfunction()

expect_zqwfmt(ARGS API2_FORMAT1 - STDIN "0C0B0F\r\n\nlast" STATUS 0 STDOUT "'0C0B0F'\n''\n'last'\n")
expect_zqwfmt(ARGS API2_FORMAT1 abc "a b" STATUS 0 STDOUT "'abc'\n'a b'\n")
expect_zqwfmt(ARGS API2_FORMAT1 - STDIN "" STATUS 0 STDOUT "")
expect_zqwfmt(ARGS NO_SUCH_ID abc STATUS 1 STDOUT ""
              STDERR "^zqwfmt: NO_SUCH_ID refused \"abc\": Status 1, ErrorCode 67 \\(unknown function\\)\n$")
expect_zqwfmt(ARGS --list STATUS 0 STDOUT "API2_FORMAT1
API_CD_XXXX
API_CODE_INJECTEUR
API_DATE_from_AAAAMMJJ_BCD
API_DATE_from_AAJJJJJJ_ASCII
API_DATE_from_AAMMJJ_BCD
API_DATE_from_JJMMAA_BCD
API_DATE_from_JJMMAA_UNM
API_MIN_SEC_2OCTETS
API_TEMPS_ECOULE_7OCTETS
API_TEMPS_JJHHMMSS_4OCTETS
API_XX_XX
")
expect_zqwfmt(STATUS 2 STDOUT "" STDERR "^zqwfmt: no function identifier given\nusage: zqwfmt ")
expect_zqwfmt(ARGS --library "${WORK_DIR}/no-such-library" API2_FORMAT1 abc STATUS 2 STDOUT ""
              STDERR "^zqwfmt: cannot load ")
