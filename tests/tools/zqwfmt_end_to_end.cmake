# Runs the built zqwfmt as a user or a test bench does and checks its standard
# output, standard error and exit status. Called by CTest with
# -DZQWFMT=<executable in the build's bin folder>, -DWORK_DIR=<a folder without
# the plug-in>, -DEMULATOR=<runner, if any>, -DWINDOWS=<ON for zqwfmt.exe> and
# -DCATALOGUE=<the CMake reader of the table of functions>.

# expect_zqwfmt(ARGS... [STDIN text | STDIN_FILE file] STATUS n [STDOUT text | STDOUT_FILE file]
#               [STDERR regex] [IN folder])
function(expect_zqwfmt)
  cmake_parse_arguments(RUN "" "STDIN;STDIN_FILE;STATUS;STDOUT;STDOUT_FILE;STDERR;IN" "ARGS" ${ARGN})
  if(NOT RUN_IN)
    set(RUN_IN "${WORK_DIR}")
  endif()
  set(stdin_file "${RUN_STDIN_FILE}")
  if(NOT stdin_file)
    set(stdin_file "${WORK_DIR}/zqwfmt_end_to_end.stdin")
    file(WRITE "${stdin_file}" "${RUN_STDIN}")
  endif()
  # Compared as hexadecimal from a file: read as text, the CR of a CRLF is lost.
  set(stdout_file "${WORK_DIR}/zqwfmt_end_to_end.stdout")
  execute_process(COMMAND ${EMULATOR} "${ZQWFMT}" ${RUN_ARGS}
                  WORKING_DIRECTORY "${RUN_IN}"
                  INPUT_FILE "${stdin_file}" OUTPUT_FILE "${stdout_file}"
                  ERROR_VARIABLE err RESULT_VARIABLE status)
  file(READ "${stdout_file}" out)
  file(READ "${stdout_file}" out_hex HEX)
  if(RUN_STDOUT_FILE)
    file(READ "${RUN_STDOUT_FILE}" expected_hex HEX)
  else()
    string(HEX "${RUN_STDOUT}" expected_hex)
  endif()
  if(NOT status STREQUAL "${RUN_STATUS}")
    message(SEND_ERROR "zqwfmt ${RUN_ARGS}: exit status ${status}, expected ${RUN_STATUS}\n${err}")
  endif()
  if(NOT out_hex STREQUAL expected_hex)
    message(SEND_ERROR "zqwfmt ${RUN_ARGS}: standard output\n[${out_hex}]\nexpected\n[${expected_hex}]")
  endif()
  if(DEFINED RUN_STDERR AND NOT err MATCHES "${RUN_STDERR}")
    message(SEND_ERROR "zqwfmt ${RUN_ARGS}: standard error\n[${err}]\ndoes not match ${RUN_STDERR}")
  endif()
endfunction()

# Writes `file` with printf's FORMAT, for bytes a CMake string cannot hold
# (NUL, byte-order marks): octal escapes such as \\377.
function(write_bytes file format)
  execute_process(COMMAND printf "${format}" OUTPUT_FILE "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write ${file}")
  endif()
endfunction()

# The emulator and zqwfmt as one command line for a shell.
set(zqwfmt_command "")
foreach(word IN LISTS EMULATOR ZQWFMT)
  string(APPEND zqwfmt_command "'${word}' ")
endforeach()

set(length_refused "Status 2, ErrorCode -3 \\(input length not accepted\\): it takes 4 characters, not [0-9]+")

# ---- The basics ------------------------------------------------------------

expect_zqwfmt(ARGS API2_FORMAT1 - STDIN "0C0B0F\r\n\nlast" STATUS 0 STDOUT "'0C0B0F'\n''\n'last'\n"
              STDERR "^$")
expect_zqwfmt(ARGS API2_FORMAT1 abc "a b" STATUS 0 STDOUT "'abc'\n'a b'\n" STDERR "^$")
expect_zqwfmt(ARGS API2_FORMAT1 - STDIN "" STATUS 0 STDOUT "")
expect_zqwfmt(ARGS NO_SUCH_ID abc STATUS 2 STDOUT ""
              STDERR "^zqwfmt: unknown function \"NO_SUCH_ID\"; zqwfmt --list gives them all\n$")
# Every function of the table, listed and run on its converted input and, in
# the same run, its refused one.
include(${CATALOGUE})
zqw_read_function_catalogue(row)
set(listed "")
foreach(id IN LISTS row_IDS)
  string(APPEND listed "${id}\n")
endforeach()
expect_zqwfmt(ARGS --list STATUS 0 STDOUT "${listed}")
foreach(id IN LISTS row_IDS)
  set(refused "${row_${id}_refused}")
  if(refused STREQUAL "-")
    expect_zqwfmt(ARGS ${id} "${row_${id}_converted}" STATUS 0 STDOUT "${row_${id}_output}\n"
                  STDERR "^$")
  else()
    expect_zqwfmt(ARGS ${id} "${row_${id}_converted}" "${refused}" STATUS 1
                  STDOUT "${row_${id}_output}\n\n"
                  STDERR "^zqwfmt: ${id} refused \"${refused}\": Status 2, ErrorCode ${row_${id}_error} ")
  endif()
endforeach()
expect_zqwfmt(STATUS 2 STDOUT "" STDERR "^zqwfmt: no function identifier given\nusage: zqwfmt ")

# ---- The build tree runs: the example INI lies beside the library ----------

expect_zqwfmt(ARGS API_MIN_SEC_2OCTETS 0E10 STATUS 0 STDOUT "60:00\n")
expect_zqwfmt(ARGS API_DATE_from_JJMMAA_UNM 200C0F STATUS 0 STDOUT "Date invalide\n" STDERR "^$")
if(WINDOWS)
  set(plugin_version "1\\.4\\.0\\.0")  # the DLL's version resource
else()
  set(plugin_version "1\\.4\\.0")
endif()
execute_process(COMMAND ${EMULATOR} "${ZQWFMT}" --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "^zqwfmt 1\\.4\\.0\nZQWFormattingAPI ${plugin_version} \\([^\n]*ZQWFormattingAPI\\.(so|dll)\\)\n$")
  message(SEND_ERROR "zqwfmt --version: status ${status}, printed\n[${out}]")
endif()

# ---- Load failures in words ------------------------------------------------

# With an extension: Windows looks for a name without one with ".dll" added.
file(WRITE "${WORK_DIR}/not-a-library.dll" "plain text\n")
if(WINDOWS)
  set(not_found ": [A-Za-z][^\n]* \\(Windows error 126\\)\n$")
else()
  set(not_found ": cannot open shared object file: No such file or directory\n$")
endif()
set(not_a_module ": not a library \\(neither an ELF nor a PE file\\)\n$")
expect_zqwfmt(ARGS --library "${WORK_DIR}/no-such-library" API2_FORMAT1 abc STATUS 2 STDOUT ""
              STDERR "^zqwfmt: cannot load [^\n]*no-such-library${not_found}")
expect_zqwfmt(ARGS --library "${WORK_DIR}/not-a-library.dll" --version STATUS 2 STDOUT ""
              STDERR "^zqwfmt: cannot load [^\n]*not-a-library\\.dll${not_a_module}")

# ---- Messages safe to print ------------------------------------------------

# A CR, an escape sequence and a byte-order mark inside the log, shown escaped.
write_bytes("${WORK_DIR}/control.log" "01\\r02\\n\\033[31m\\n0A0B\\n\\357\\273\\2770A0B\\n")
expect_zqwfmt(ARGS API_XX_XX - STDIN_FILE "${WORK_DIR}/control.log" STATUS 1 STDOUT "\n\n10.11\n\n"
              STDERR "^zqwfmt: line 1: API_XX_XX refused \"01\\\\r02\": ${length_refused}
zqwfmt: line 2: API_XX_XX refused \"\\\\x1B\\[31m\": ${length_refused}
zqwfmt: line 4: API_XX_XX refused \"\\\\xEF\\\\xBB\\\\xBF0A0B\": ${length_refused}
zqwfmt: 3 of 4 values refused\n$")
# A 10 MB line is cut to 64 bytes, with its length.
string(REPEAT "7" 10485760 long_line)
file(WRITE "${WORK_DIR}/long.log" "0A0B\n${long_line}\n0C0D\n")
string(REPEAT "7" 64 shown)
expect_zqwfmt(ARGS API_XX_XX - STDIN_FILE "${WORK_DIR}/long.log" STATUS 1 STDOUT "10.11\n\n12.13\n"
              STDERR "^zqwfmt: line 2: API_XX_XX refused \"${shown}\"\\.\\.\\. \\(10485760 bytes\\): ${length_refused}
zqwfmt: 1 of 3 values refused\n$")

# ---- Real log files: marks, files, columns ---------------------------------

write_bytes("${WORK_DIR}/utf8.log" "\\357\\273\\2770E10\\r\\n003C\\r\\n")
write_bytes("${WORK_DIR}/utf16le.log" "\\377\\3760\\000E\\0001\\0000\\000\\r\\000\\n\\000")
write_bytes("${WORK_DIR}/utf16be.log" "\\376\\377\\0000\\000E\\0001\\0000\\000\\n")
# Each log's output in the log's own encoding, its mark first.
set(utf8_out "\\357\\273\\27760:00\\n01:00\\n")
set(utf16le_out "\\377\\3766\\0000\\000:\\0000\\0000\\000\\n\\000")
set(utf16be_out "\\376\\377\\0006\\0000\\000:\\0000\\0000\\000\\n")
write_bytes("${WORK_DIR}/utf8.expected" "${utf8_out}")
write_bytes("${WORK_DIR}/utf16le.expected" "${utf16le_out}")
write_bytes("${WORK_DIR}/two.expected" "${utf16le_out}6\\0000\\000:\\0000\\0000\\000\\n\\000")
expect_zqwfmt(ARGS API_MIN_SEC_2OCTETS - STDIN_FILE "${WORK_DIR}/utf8.log" STATUS 0
              STDOUT_FILE "${WORK_DIR}/utf8.expected" STDERR "^$")
expect_zqwfmt(ARGS API_MIN_SEC_2OCTETS - STDIN_FILE "${WORK_DIR}/utf16le.log" STATUS 0
              STDOUT_FILE "${WORK_DIR}/utf16le.expected" STDERR "^$")
# Logs of one encoding make one output, with one mark; of several, none.
expect_zqwfmt(ARGS --input utf16le.log --input=utf16le.log API_MIN_SEC_2OCTETS
              STATUS 0 STDOUT_FILE "${WORK_DIR}/two.expected" STDERR "^$")
expect_zqwfmt(ARGS --input utf16be.log --input utf8.log --input=utf16le.log API_MIN_SEC_2OCTETS
              STATUS 2 STDOUT "" STDERR "^zqwfmt: utf8.log is UTF-8 \\(or bytes\\) but utf16be.log is UTF-16 BE: [^\n]*\n$")
expect_zqwfmt(ARGS --input missing.log API_MIN_SEC_2OCTETS STATUS 2 STDOUT ""
              STDERR "^zqwfmt: cannot open missing.log: No such file or directory\n$")

file(WRITE "${WORK_DIR}/values.csv" "1,\"0A0B\",\"a, \"\"b\"\"\"\r\n2,,empty\r\n\"3,x\",FF64,\n4,0A0\n")
expect_zqwfmt(ARGS --input values.csv --column 2 API_XX_XX STATUS 1
              STDOUT "1,\"10.11\",\"a, \"\"b\"\"\"\r\n2,,empty\r\n\"3,x\",255.100,\n4,0A0\n"
              STDERR "^zqwfmt: values.csv: line 2: API_XX_XX refused \"\": ${length_refused}
zqwfmt: values.csv: line 4: API_XX_XX refused \"0A0\": ${length_refused}
zqwfmt: column 2 \\(API_XX_XX\\): 2 of 4 values refused\n$")
# Short options, wherever they stand before --, and a column with its own function.
expect_zqwfmt(ARGS -c 2=API_XX_XX -qi values.csv STATUS 1
              STDOUT "1,\"10.11\",\"a, \"\"b\"\"\"\r\n2,,empty\r\n\"3,x\",255.100,\n4,0A0\n")
expect_zqwfmt(ARGS API2_FORMAT1 a -q -- -q STATUS 0 STDOUT "'a'\n'-q'\n" STDERR "^$")
file(WRITE "${WORK_DIR}/values.tsv" "a\t0E10\n")
expect_zqwfmt(ARGS --column=2 "--separator=\t" API_MIN_SEC_2OCTETS - STDIN_FILE "${WORK_DIR}/values.tsv"
              STATUS 0 STDOUT "a\t60:00\n" STDERR "^$")

# ---- Live output: a slow writer into zqwfmt, the output to a file ----------

# The writer gives one value, waits until its output is in the file (at most
# a minute, for a slow emulator), keeps a copy of the file as it then is, and
# only then gives the second value.
set(live_out "${WORK_DIR}/live.out")
set(live_seen "${WORK_DIR}/live.seen")
file(REMOVE "${live_out}" "${live_seen}")
file(WRITE "${live_seen}" "")
execute_process(
  COMMAND sh -c "printf '0A0B\\n'; i=0; while [ ! -s '${live_out}' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; cp '${live_out}' '${live_seen}'; printf '0C0D\\n'"
  COMMAND ${EMULATOR} "${ZQWFMT}" API_XX_XX -
  WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_FILE "${live_out}" RESULTS_VARIABLE statuses)
file(READ "${live_seen}" seen)
file(READ "${live_out}" live)
if(NOT statuses STREQUAL "0;0" OR NOT seen STREQUAL "10.11\n" OR NOT live STREQUAL "10.11\n12.13\n")
  message(SEND_ERROR "slow writer: statuses ${statuses}; the file held [${seen}] before the "
                     "second value, expected [10.11\n]; at the end [${live}]")
endif()

# ---- Progress: only when standard error is a terminal ----------------------

# Under a pseudo-terminal (script), with the outputs to a file and the input a
# file of known size: the line is drawn and cleared. Under wine, zqwfmt.exe
# gets a console, which wine draws on the terminal with sequences of its own
# (cursor moves, erasing to the end of the line): there the line must show,
# and its clearing is wine's to render.
# script comes with util-linux (Debian's essential bsdutils).
find_program(SCRIPT script REQUIRED)
file(WRITE "${WORK_DIR}/progress.log" "0A0B\n0C0D\n")
set(drawn_and_cleared "^\rzqwfmt: 0 values, 0 %[^\n]*\r +\r$")
if(WINDOWS)
  set(drawn_and_cleared "zqwfmt: 0 values, 0 %")
endif()
# A file named by --input, and standard input redirected from a file.
foreach(log_arguments "--input progress.log API_XX_XX" "API_XX_XX - <progress.log")
  file(REMOVE "${WORK_DIR}/progress.out")
  execute_process(
    COMMAND "${SCRIPT}" -qec "${zqwfmt_command} ${log_arguments} >progress.out" /dev/null
    WORKING_DIRECTORY "${WORK_DIR}" INPUT_FILE /dev/null
    OUTPUT_VARIABLE terminal RESULT_VARIABLE status)
  file(READ "${WORK_DIR}/progress.out" progress_out)
  if(NOT status EQUAL 0 OR NOT progress_out STREQUAL "10.11\n12.13\n")
    message(SEND_ERROR "${log_arguments} under a terminal: status ${status}, outputs [${progress_out}]")
  endif()
  if(NOT terminal MATCHES "${drawn_and_cleared}")
    message(SEND_ERROR "${log_arguments} under a terminal: standard error showed [${terminal}], "
                       "expected to match [${drawn_and_cleared}]")
  endif()
endforeach()
# Standard error to a pipe: no progress, even for a file of known size.
expect_zqwfmt(ARGS --input long.log API_XX_XX STATUS 1 STDOUT "10.11\n\n12.13\n"
              STDERR "^zqwfmt: long.log: line 2: [^\n]*\nzqwfmt: 1 of 3 values refused\n$")

# ---- Two runs sharing one standard error -----------------------------------

# Each writes 19,999 refusals into the same pipe at once: every line comes out
# whole, as zqwfmt writes whole lines of at most PIPE_BUF bytes at a time.
# Not under wine, whose pipes were seen to interleave even two writes of one
# line each: no writer can keep its lines whole there.
if(NOT WINDOWS)
  string(REPEAT "0A0\n" 19999 refused_lines)
  file(WRITE "${WORK_DIR}/refused.log" "0A0B\n${refused_lines}")
  set(one_run "${zqwfmt_command} --max-errors 0 API_XX_XX - <refused.log >/dev/null")
  execute_process(COMMAND sh -c "(${one_run} & ${one_run} & wait) 2>&1 | cat >shared.err"
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
  file(STRINGS "${WORK_DIR}/shared.err" shared_lines)
  list(LENGTH shared_lines shared_count)
  set(refusal "^zqwfmt: line [0-9]+: API_XX_XX refused \"0A0\": ${length_refused}$")
  list(FILTER shared_lines EXCLUDE REGEX "${refusal}")
  set(summaries "zqwfmt: 19999 of 20000 values refused;zqwfmt: 19999 of 20000 values refused")
  if(NOT status EQUAL 0 OR NOT shared_count EQUAL 40000 OR NOT shared_lines STREQUAL summaries)
    list(SUBLIST shared_lines 0 5 first_broken)
    message(SEND_ERROR "two runs on one standard error: status ${status}, ${shared_count} lines, "
                       "of which not whole refusals: ${first_broken}...")
  endif()
endif()

# ---- A mistyped function stops a long log before it is read ----------------

string(REPEAT "0A0B\n" 2000000 big_log)
file(WRITE "${WORK_DIR}/big.log" "${big_log}")
set(big_log "")
set(mistyped "^zqwfmt: unknown function \"API_XX_X\"; did you mean API_XX_XX\\? zqwfmt --list gives them all\n$")
expect_zqwfmt(ARGS --input big.log API_XX_X STATUS 2 STDOUT "" STDERR "${mistyped}")
expect_zqwfmt(ARGS API_XX_X - STDIN_FILE "${WORK_DIR}/big.log" STATUS 2 STDOUT "" STDERR "${mistyped}")
expect_zqwfmt(ARGS -c 2=API_XX_X -i big.log STATUS 2 STDOUT "" STDERR "${mistyped}")

# ---- Installed in a folder that no ANSI code page can name -----------------

# zqwfmt, the plug-in and its INI copied together, as a user copies them, a
# log of such a name beside them, and another in a folder past MAX_PATH.
get_filename_component(bin_dir "${ZQWFMT}" DIRECTORY)
get_filename_component(zqwfmt_name "${ZQWFMT}" NAME)
set(plug "${WORK_DIR}/plug Ω日本")
file(REMOVE_RECURSE "${plug}")
file(GLOB plugin_files "${bin_dir}/ZQWFormattingAPI.*")
file(COPY "${ZQWFMT}" ${plugin_files} DESTINATION "${plug}")
file(WRITE "${plug}/values Ω.log" "050312\n200C0F\n")
string(REPEAT "d" 60 sixty)
set(deep "${sixty} Ω/${sixty} Ω/${sixty} Ω/${sixty} Ω/${sixty} Ω")
file(WRITE "${plug}/${deep}/values Ω.log" "050312\n")
set(built_zqwfmt "${ZQWFMT}")
set(ZQWFMT "${plug}/${zqwfmt_name}")
expect_zqwfmt(ARGS --input "values Ω.log" API_DATE_from_JJMMAA_UNM IN "${plug}" STATUS 0
              STDOUT "05 / 03 / 2018\nDate invalide\n" STDERR "^$")
expect_zqwfmt(ARGS API_DATE_from_JJMMAA_UNM -i "${deep}/values Ω.log" IN "${plug}" STATUS 0
              STDOUT "05 / 03 / 2018\n" STDERR "^$")
expect_zqwfmt(ARGS --input "manquant Ω.log" API_XX_XX IN "${plug}" STATUS 2 STDOUT ""
              STDERR "^zqwfmt: cannot open manquant Ω\\.log: No such file or directory\n$")
execute_process(COMMAND ${EMULATOR} "${ZQWFMT}" --version WORKING_DIRECTORY "${plug}"
                OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nZQWFormattingAPI ${plugin_version} \\([^\n]*plug Ω日本[/\\\\]ZQWFormattingAPI\\.(so|dll)\\)\n$")
  message(SEND_ERROR "zqwfmt --version in ${plug}: status ${status}, printed\n[${out}]")
endif()
set(ZQWFMT "${built_zqwfmt}")
