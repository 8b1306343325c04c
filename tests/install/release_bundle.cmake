# Makes the build's release archive with cpack, unpacks it, checks that it
# holds exactly the bundle's files with the executables stripped and their
# symbols and source lines in the debug archive beside it, the notices of
# everything their links took from the run-times, a checksum file beside each
# archive and the commit's time on every entry, that the manual names no file
# the bundle lacks, and runs the unpacked zqwfmt from another folder: it must
# load the plug-in beside itself, which must read the example INI beside
# itself. Called by CTest with
# -DCPACK=<cpack> -DBUILD_DIR, -DWORK_DIR, -DSOURCE_DIR, -DARCHIVE (the
# archive's file name), -DLIBRARY and -DZQWFMT (file names), -DIMPORT_LIBRARY
# (the import libraries' and the .def's places in a Windows bundle, with
# commas; empty elsewhere),
# -DMANUAL_PAGE and -DCOMPLETION (paths in the bundle; COMPLETION empty where
# there is none), -DOTHER_TARGETS_FILES (paths, separated by commas, that only
# the bundles of other targets hold, which the manual names for them),
# -DOBJDUMP, -DNM and -DADDR2LINE (the target's binutils), -DGDB (a gdb that
# runs the bundle's files; empty where none does),
# -DMAPS ("<file>=<link map>" pairs of the shipped files, separated by
# commas), -DREQUIRED ("<file>=<archive or object>" pairs, some of what each
# file must be seen to link) and -DEMULATOR (runner, if any).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" IMPORT_LIBRARY "${IMPORT_LIBRARY}")
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/linked-packages.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CPACK} --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${WORK_DIR}/${ARCHIVE}")
  message(FATAL_ERROR "cpack did not make ${ARCHIVE}:\n${out}")
endif()

# Each archive holds one folder, named as the archive.
set(unpacked "${WORK_DIR}/unpacked")
function(unpack archive)
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${WORK_DIR}/${archive}"
                  WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${archive} cannot be unpacked")
  endif()
endfunction()
string(REGEX MATCH "^(.*)\\.(zip|tar\\.gz)$" ignored "${ARCHIVE}")
set(top "${CMAKE_MATCH_1}")
set(debug_top "${top}-debug")
set(extension "${CMAKE_MATCH_2}")
unpack("${ARCHIVE}")
unpack("${debug_top}.${extension}")
set(bundle "${unpacked}/${top}")

file(GLOB_RECURSE files RELATIVE "${bundle}" "${bundle}/*")
list(SORT files)
set(expected "${LIBRARY}" "${ZQWFMT}" MANUAL.md CHANGELOG.md THIRD-PARTY-NOTICES.txt
             ZQWFormattingAPI.ini
             include/ZQWFormattingAPI.h
             lib/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfig.cmake
             lib/cmake/ZQWFormattingAPI/ZQWFormattingAPIConfigVersion.cmake ${IMPORT_LIBRARY}
             "${MANUAL_PAGE}" ${COMPLETION})
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "${ARCHIVE} holds\n  ${files}\nnot\n  ${expected}")
endif()

# The manual is read from the bundle alone: every relative link and every path
# it names in code (a name with a folder) lies in this bundle, or in the bundle
# of another target where the manual says so; and no path into the repository's
# docs/, scripts/ or build/ folders, code blocks included.
file(READ "${bundle}/MANUAL.md" manual)
string(REPLACE "," ";" OTHER_TARGETS_FILES "${OTHER_TARGETS_FILES}")
set(dead "")
string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${manual}")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\]\\(([^)#]*).*$" "\\1" target "${link}")
  if(NOT target STREQUAL "" AND NOT target MATCHES "^[a-z]+:" AND NOT EXISTS "${bundle}/${target}")
    list(APPEND dead "link ${target}")
  endif()
endforeach()
# The prose: the manual without its code blocks, whose paths are a host's own.
set(prose "")
string(REGEX REPLACE "\n +```" "\n```" rest "${manual}")
while(TRUE)
  string(FIND "${rest}" "\n```" fence)
  if(fence EQUAL -1)
    string(APPEND prose "${rest}")
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${fence} before)
  string(APPEND prose "${before}\n")
  math(EXPR after "${fence} + 4")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  string(FIND "${rest}" "\n```" fence)
  if(fence EQUAL -1)
    list(APPEND dead "a code block without its closing fence")
    break()
  endif()
  math(EXPR after "${fence} + 4")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()
string(REGEX MATCHALL "`[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*/[A-Za-z0-9_.-]*`" paths "${prose}")
foreach(path IN LISTS paths)
  string(REGEX REPLACE "^`(.*[^/])/?`$" "\\1" path "${path}")
  set(elsewhere FALSE)
  foreach(other IN LISTS OTHER_TARGETS_FILES)
    string(FIND "${other}/" "${path}/" at)
    if(at EQUAL 0)
      set(elsewhere TRUE)
    endif()
  endforeach()
  if(NOT EXISTS "${bundle}/${path}" AND NOT elsewhere)
    list(APPEND dead "path ${path}")
  endif()
endforeach()
string(REGEX MATCHALL "(^|[^A-Za-z0-9_./-])(docs|scripts|build)/[^ `)\n]*" repository "${manual}")
foreach(path IN LISTS repository)
  list(APPEND dead "repository path ${path}")
endforeach()
if(dead)
  list(JOIN dead "\n  " dead)
  message(FATAL_ERROR "MANUAL.md of ${ARCHIVE} names what the bundle lacks:\n  ${dead}")
endif()

foreach(executable IN ITEMS "${LIBRARY}" "${ZQWFMT}")
  execute_process(COMMAND ${OBJDUMP} -t "${bundle}/${executable}" OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "SYMBOL TABLE:\nno symbols")
    message(FATAL_ERROR "${executable} of ${ARCHIVE} is not stripped")
  endif()
  execute_process(COMMAND ${OBJDUMP} -h "${bundle}/${executable}" OUTPUT_VARIABLE sections)
  if(NOT sections MATCHES "\\.gnu_debuglink")
    message(FATAL_ERROR "${executable} of ${ARCHIVE} names no debug file")
  endif()
  set(debug_file "${unpacked}/${debug_top}/${executable}.debug")
  execute_process(COMMAND ${OBJDUMP} -t "${debug_file}" OUTPUT_VARIABLE symbols)
  if(NOT symbols MATCHES "[ \t_]main\n|[ \t_]FunctionCall\n")
    message(FATAL_ERROR "${debug_top} has no symbols of ${executable}")
  endif()
endforeach()

# A crash report's address inside FunctionCall gives a file of src/ and a line.
set(debug_library "${unpacked}/${debug_top}/${LIBRARY}.debug")
execute_process(COMMAND ${NM} "${debug_library}" OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "([0-9a-f]+) T _?FunctionCall\n")
  message(FATAL_ERROR "${LIBRARY}.debug has no FunctionCall")
endif()
math(EXPR inside "0x${CMAKE_MATCH_1} + 8" OUTPUT_FORMAT HEXADECIMAL)
execute_process(COMMAND ${ADDR2LINE} -e "${debug_library}" ${inside}
                OUTPUT_VARIABLE line OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT line MATCHES "^(\\./)?src/[^:]+\\.cpp:[1-9][0-9]*$")
  message(FATAL_ERROR "${ADDR2LINE} gives ${inside} of ${LIBRARY}.debug as \"${line}\", "
                      "not a file of src/ and a line")
endif()
message(STATUS "FunctionCall+8 (${inside}) is ${line}")

# gdb, told only the unpacked debug archive's folder, finds the debug files
# by build ID for the bundle's zqwfmt and the plug-in it loads by an absolute
# path: the stack at FunctionCall shows lines of src/ and tools/. Without the
# folder it shows none, so that the lines are seen to come from the archive.
if(GDB)
  function(backtrace_at_function_call out)
    execute_process(
      COMMAND ${GDB} -nx -batch -iex "set debuginfod enabled off" ${ARGN}
              -ex "set breakpoint pending on" -ex "break FunctionCall" -ex run -ex bt -ex kill
              --args "${bundle}/${ZQWFMT}" API_DATE_from_JJMMAA_BCD 050312
      WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 60
      OUTPUT_VARIABLE trace ERROR_VARIABLE trace)
    set(${out} "${trace}" PARENT_SCOPE)
  endfunction()
  backtrace_at_function_call(trace -iex "set debug-file-directory ${unpacked}/${debug_top}")
  if(NOT trace MATCHES "\n#0 +FunctionCall \\([^\n]* at src/api/[^:/]+\\.cpp:[1-9][0-9]*\n"
     OR NOT trace MATCHES "\n#[0-9]+ [^\n]* main \\([^\n]* at tools/zqwfmt/main\\.cpp:[1-9]")
    message(FATAL_ERROR "gdb with the debug archive's folder gives no source lines:\n${trace}")
  endif()
  backtrace_at_function_call(bare)
  if(bare MATCHES " at (src|tools)/" OR NOT bare MATCHES "\n#0 [^\n]*FunctionCall")
    message(FATAL_ERROR "gdb without the debug archive's folder:\n${bare}")
  endif()
  message(STATUS "gdb finds the debug files by build ID")
endif()

# Every package whose archives or objects a shipped file's link took is named
# under that file, with its copyright file; and the links are seen to take
# what they must (the run-times), so that an unread map cannot pass.
file(READ "${bundle}/THIRD-PARTY-NOTICES.txt" notices)
string(REPLACE "," ";" MAPS "${MAPS}")
string(REPLACE "," ";" REQUIRED "${REQUIRED}")
foreach(pair IN LISTS MAPS)
  string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${pair}")
  set(shipped "${CMAKE_MATCH_1}")
  zqw_statically_linked_files("${CMAKE_MATCH_2}" linked)
  set(names "")
  foreach(file IN LISTS linked)
    zqw_debian_package_of("${file}" package)
    if(NOT package)
      message(FATAL_ERROR "No Debian package owns ${file}, which ${shipped} links")
    endif()
    get_filename_component(name "${file}" NAME)
    list(APPEND names "${name}")
    # The line of the package under the file, which names what was taken.
    string(REGEX REPLACE "([.+])" "\\\\\\1" name_pattern "${name}")
    string(REGEX MATCH "\n${shipped} contains code of:\n(  [^\n]+\n)+" listed "${notices}")
    string(REPLACE "\n" ";" listed "${listed}")
    set(named FALSE)
    foreach(listed_line IN LISTS listed)
      string(FIND "${listed_line}" "  ${package} (" package_at)
      string(REGEX MATCH "[(, ]${name_pattern}[,)]" name_at "${listed_line}")
      if(package_at EQUAL 0 AND name_at)
        set(named TRUE)
      endif()
    endforeach()
    file(REAL_PATH "/usr/share/doc/${package}/copyright" copyright)
    file(READ "${copyright}" terms)
    string(FIND "${notices}" "\n${package} " header)
    string(FIND "${notices}" "${terms}" terms_at)
    if(NOT named OR header EQUAL -1 OR terms_at EQUAL -1)
      message(FATAL_ERROR "${shipped} links ${file} of ${package}, whose notice "
                          "THIRD-PARTY-NOTICES.txt lacks")
    endif()
  endforeach()
  foreach(required_pair IN LISTS REQUIRED)
    string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${required_pair}")
    if(CMAKE_MATCH_1 STREQUAL shipped AND NOT CMAKE_MATCH_2 IN_LIST names)
      message(FATAL_ERROR "${shipped} is not seen to link ${CMAKE_MATCH_2}: it links ${names}")
    endif()
  endforeach()
endforeach()

# Each archive's checksum file holds its SHA-256, as sha256sum writes it.
foreach(archive IN ITEMS "${ARCHIVE}" "${debug_top}.${extension}")
  file(SHA256 "${WORK_DIR}/${archive}" hash)
  file(READ "${WORK_DIR}/${archive}.sha256" listed)
  if(NOT listed STREQUAL "${hash}  ${archive}\n")
    message(FATAL_ERROR "${archive}.sha256 holds [${listed}], not the archive's ${hash}")
  endif()
endforeach()

# Every entry bears the time of the commit built, not the time of the build.
execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct OUTPUT_VARIABLE commit_time
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_checkout ERROR_QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(commit_time "$ENV{SOURCE_DATE_EPOCH}")
elseif(no_checkout)
  set(commit_time "")
endif()
if(commit_time)
  file(GLOB_RECURSE entries "${unpacked}/*")
  foreach(entry IN LISTS entries)
    file(TIMESTAMP "${entry}" entry_time "%s" UTC)
    if(NOT entry_time STREQUAL commit_time)
      message(FATAL_ERROR "${entry} bears the time ${entry_time}, not the commit's ${commit_time}")
    endif()
  endforeach()
endif()

# An out-of-range month shows the example INI's date error label.
execute_process(COMMAND ${EMULATOR} "${bundle}/${ZQWFMT}" API_DATE_from_JJMMAA_BCD 051312 050312
                WORKING_DIRECTORY "${bundle}/include"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(expected_out "Date invalide\n05 / 03 / 2012\n")
if(NOT status STREQUAL "0" OR NOT out STREQUAL expected_out)
  message(FATAL_ERROR "unpacked zqwfmt: exit status ${status}, output\n[${out}]\nexpected\n"
                      "[${expected_out}]\n${err}")
endif()
