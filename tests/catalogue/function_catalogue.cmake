# The table of the plug-in's functions (functions.tsv beside this file) as
# CMake reads it: the build writes it out for C++ (zqw_function_catalogue), and
# the test scripts that list the functions read it from here.
include_guard(GLOBAL)

set(ZQW_FUNCTION_CATALOGUE ${CMAKE_CURRENT_LIST_DIR}/functions.tsv)
set(ZQW_CATALOGUE_COLUMNS identifier family length converted output refused error section key)

# zqw_read_function_catalogue(<prefix>) sets <prefix>_IDS, the identifiers in
# the table's order, and <prefix>_<identifier>_<column> for the other columns.
# A table that breaks its own rules stops the build, naming the file and line.
function(zqw_read_function_catalogue prefix)
  file(READ ${ZQW_FUNCTION_CATALOGUE} table)
  # Comment lines are emptied rather than dropped, so that messages give the
  # line numbers of the file.
  string(REGEX REPLACE "(^|\n)#[^\n]*" "\\1" table "${table}")
  # A CMake list cannot hold a semicolon, and C++ would need the others escaped.
  if(table MATCHES "[;\\\\\"]")
    message(FATAL_ERROR "${ZQW_FUNCTION_CATALOGUE}: a cell holds a semicolon, backslash or quote")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  list(LENGTH ZQW_CATALOGUE_COLUMNS column_count)
  set(ids)
  set(number 0)
  set(head_seen FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" cells "${line}")
    list(LENGTH cells count)
    if(NOT count EQUAL column_count)
      message(FATAL_ERROR
              "${ZQW_FUNCTION_CATALOGUE}:${number}: ${count} cells, not ${column_count}")
    endif()
    if(NOT head_seen)
      if(NOT cells STREQUAL ZQW_CATALOGUE_COLUMNS)
        message(FATAL_ERROR "${ZQW_FUNCTION_CATALOGUE}:${number}: the head is not "
                            "${ZQW_CATALOGUE_COLUMNS}")
      endif()
      set(head_seen TRUE)
      continue()
    endif()
    list(GET cells 0 id)
    list(GET cells 2 length)
    list(GET cells 5 refused)
    list(GET cells 6 error)
    if(NOT length MATCHES "^(any|even|[1-9][0-9]*)$")
      message(FATAL_ERROR "${ZQW_FUNCTION_CATALOGUE}:${number}: length ${length} is not any, "
                          "even or a number")
    endif()
    if(NOT (refused STREQUAL "-" AND error STREQUAL "-") AND NOT error MATCHES "^-[34]$")
      message(FATAL_ERROR "${ZQW_FUNCTION_CATALOGUE}:${number}: a refused input gives "
                          "ErrorCode -3 or -4, not ${error}")
    endif()
    list(APPEND ids ${id})
    foreach(column IN LISTS ZQW_CATALOGUE_COLUMNS)
      list(POP_FRONT cells cell)
      set(${prefix}_${id}_${column} "${cell}" PARENT_SCOPE)
    endforeach()
  endforeach()
  set(${prefix}_IDS ${ids} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# The rows as C++ initialisers of zqw::catalogue::Function, included by
# function_catalogue.h; written again only when the table changes.
zqw_read_function_catalogue(row)
set(initialisers "")
foreach(id IN LISTS row_IDS)
  set(cells "")
  foreach(column IN LISTS ZQW_CATALOGUE_COLUMNS)
    set(cell "${row_${id}_${column}}")
    if(column STREQUAL "error")
      if(cell STREQUAL "-")
        set(cell 0)
      endif()
      string(APPEND cells "${cell}, ")
    elseif(column STREQUAL "refused" AND cell STREQUAL "-")
      string(APPEND cells "std::nullopt, ")
    elseif(cell STREQUAL "-" AND column MATCHES "^(section|key)$")
      string(APPEND cells "\"\", ")
    else()
      string(APPEND cells "\"${cell}\", ")
    endif()
  endforeach()
  string(REGEX REPLACE ", $" "" cells "${cells}")
  string(APPEND initialisers "    Function{${cells}},\n")
endforeach()
set(ZQW_CATALOGUE_INCLUDE_DIR ${PROJECT_BINARY_DIR}/catalogue)
file(CONFIGURE OUTPUT ${ZQW_CATALOGUE_INCLUDE_DIR}/function_catalogue_rows.inc
     CONTENT "// Written by the build from ${ZQW_FUNCTION_CATALOGUE}: edit the table.\n${initialisers}"
     @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${ZQW_FUNCTION_CATALOGUE})

add_library(zqw_function_catalogue INTERFACE)
target_include_directories(zqw_function_catalogue INTERFACE ${CMAKE_CURRENT_LIST_DIR}
                                                            ${ZQW_CATALOGUE_INCLUDE_DIR})
