# Renders zqwfmt's manual page as man shows it and checks it: no warning from
# groff, and every option of zqwfmt --help named. Called by CTest with
# -DMAN=<man>, -DPAGE=<zqwfmt.1> and -DZQWFMT=<the built zqwfmt>.

set(ENV{MANPAGER} cat)
set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND "${MAN}" --warnings -l "${PAGE}"
                OUTPUT_VARIABLE page ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE}: status ${status}\n${warnings}")
endif()
if(NOT page MATCHES "^ZQWFMT\\(1\\)[^\n]*\n+NAME\n +zqwfmt - [^\n]+\n+SYNOPSIS\n")
  message(FATAL_ERROR "man -l ${PAGE} shows no NAME and SYNOPSIS:\n${page}")
endif()
execute_process(COMMAND "${ZQWFMT}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
string(REGEX MATCHALL "(^|[ ,])-(-[a-z]+|[a-zA-Z])[ ,=]" help_options "${help}")
list(LENGTH help_options count)
if(NOT status EQUAL 0 OR count LESS 12)
  message(FATAL_ERROR "zqwfmt --help: status ${status}, options found: ${help_options}")
endif()
foreach(option IN LISTS help_options)
  string(REGEX REPLACE "^[ ,]|[ ,=]$" "" option "${option}")
  string(FIND "${page}" "${option}" found)
  if(found EQUAL -1)
    message(SEND_ERROR "the manual page does not name ${option}, which --help gives")
  endif()
endforeach()
