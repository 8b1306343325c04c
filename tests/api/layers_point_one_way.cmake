# The sources below the C boundary (the formatters, their kit, the
# configuration) must not include anything of src/api: the boundary uses them,
# never the other way round. Fails naming every include that points upwards.
file(GLOB_RECURSE below_api ${SOURCE_DIR}/src/formatters/* ${SOURCE_DIR}/src/config/*)
set(upward_includes "")
foreach(file IN LISTS below_api)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"(\\.\\./)*api/")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    string(APPEND upward_includes "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(NOT upward_includes STREQUAL "")
  message(FATAL_ERROR "includes of src/api from below it:${upward_includes}")
endif()
