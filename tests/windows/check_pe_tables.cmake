# Checks the tables of a built PE file as the loader reads them, through
# objdump -p:
#   cmake -DOBJDUMP=... -DFILE=... -DFORMAT=pei-i386|pei-x86-64 -DLIBRARY_NAME=...
#         -DEXPORTS=a,b,... [-DMANUAL=MANUAL.md] -DSYSTEM_DLLS=a.dll,b.dll
#         [-DPLATFORM_EXPORTS=list.txt] -P check_pe_tables.cmake
# FORMAT is objdump's name of the machine the file must be built for.
# LIBRARY_NAME and EXPORTS (the names in the order of their ordinals, from 1)
# are left out for an executable, which must then export nothing. MANUAL, if
# given, is the user's manual, whose interface table gives each export's
# ordinal: the export table must agree with it as well. PLATFORM_EXPORTS, if
# given, lists the "<DLL> <function>" pairs that the oldest Windows supported
# exports: every function imported must be one of them.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
string(REPLACE "," ";" SYSTEM_DLLS "${SYSTEM_DLLS}")
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed")
endif()
set(problems "")

if(NOT dump MATCHES "file format ${FORMAT}\n")
  list(APPEND problems "not a ${FORMAT} file")
endif()

# Exports: the library name, then the name table whose [index] is the
# ordinal less the ordinal base.
set(exported "")
if(dump MATCHES "There is an export table")
  string(REGEX MATCH "\nName[ \t]+[0-9a-f]+ ([^\n]*)" ignored "${dump}")
  set(name "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\nOrdinal Base[ \t]+([0-9]+)" ignored "${dump}")
  set(base "${CMAKE_MATCH_1}")
  string(REGEX MATCH "Export Address Table[ \t]+([0-9a-f]+)" ignored "${dump}")
  math(EXPR addresses "0x${CMAKE_MATCH_1}")
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[ *[0-9]+\\] [^\n]+\n)*)" ignored
         "${dump}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" ignored "${entry}")
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND exported "${ordinal}:${CMAKE_MATCH_2}")
  endforeach()
  if(NOT name STREQUAL LIBRARY_NAME)
    list(APPEND problems "export table names the library '${name}', not '${LIBRARY_NAME}'")
  endif()
  list(LENGTH EXPORTS expected_count)
  if(NOT addresses EQUAL expected_count)
    list(APPEND problems "${addresses} exported addresses, not ${expected_count}")
  endif()
endif()
set(expected "")
set(ordinal 0)
foreach(export IN LISTS EXPORTS)
  math(EXPR ordinal "${ordinal} + 1")
  list(APPEND expected "${ordinal}:${export}")
endforeach()
list(JOIN exported ", " exported)
list(JOIN expected ", " expected)
if(NOT exported STREQUAL expected)
  list(APPEND problems "exports (ordinal:name) are '${exported}', not '${expected}'")
endif()

# The manual's rows "| <ordinal> | `<type> <Name>(...)` | ...", in the table
# headed "| Ordinal | Function |", in the order they come.
if(MANUAL)
  file(READ "${MANUAL}" manual_text)
  if(NOT manual_text MATCHES "\n\\| *Ordinal *\\| *Function *\\|")
    list(APPEND problems "${MANUAL} has no table headed '| Ordinal | Function |'")
  endif()
  string(REGEX MATCHALL "\n\\| *[0-9]+ *\\| *`[^`(\n]*[ *][A-Za-z]+\\(" rows "${manual_text}")
  set(documented "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "\\| *([0-9]+) *\\| *`[^`(\n]*[ *]([A-Za-z]+)\\($" ignored "${row}")
    list(APPEND documented "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  endforeach()
  list(SORT documented COMPARE NATURAL)
  list(JOIN documented ", " documented)
  if(NOT exported STREQUAL documented)
    list(APPEND problems
         "exports (ordinal:name) are '${exported}', but ${MANUAL} gives '${documented}'")
  endif()
endif()

# Imports: system DLLs only, whatever their case.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
string(TOLOWER "${SYSTEM_DLLS}" allowed)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower IN_LIST allowed)
    list(APPEND problems "imports ${dll}, which is not a system DLL")
  endif()
endforeach()

if(PLATFORM_EXPORTS)
  file(STRINGS "${PLATFORM_EXPORTS}" available REGEX "^[^#]")
  list(TRANSFORM available TOLOWER)
  # Each DLL's block: its name, then rows "<address> <hint> <function>".
  string(REGEX MATCHALL "DLL Name: [^\n]+\n[^\n]*\n(\t[0-9a-f]+\t +[0-9]+ +[^\n]+\n)*" blocks
         "${dump}")
  foreach(block IN LISTS blocks)
    string(REGEX MATCH "DLL Name: ([^\n]+)" ignored "${block}")
    string(TOLOWER "${CMAKE_MATCH_1}" dll_lower)
    string(REGEX MATCHALL "\t[0-9a-f]+\t +[0-9]+ +[^\n]+" rows "${block}")
    foreach(row IN LISTS rows)
      string(REGEX MATCH "[0-9]+ +([^ \n]+)" ignored "${row}")
      set(function "${CMAKE_MATCH_1}")
      string(TOLOWER "${dll_lower} ${function}" pair)
      if(NOT pair IN_LIST available)
        list(APPEND problems "imports ${function} from ${dll_lower}, not in ${PLATFORM_EXPORTS}")
      endif()
    endforeach()
  endforeach()
  if(NOT blocks)
    list(APPEND problems "no import table found to check against ${PLATFORM_EXPORTS}")
  endif()
endif()

list(JOIN imports ", " imports)
message(STATUS "${FILE}: exports '${exported}'; imports ${imports}")
if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "${FILE}:\n  ${problems}")
endif()
