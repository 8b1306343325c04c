# The layers of src/, from the C boundary down: api, formatters, config (the
# INI file), module (where the module lies and how it loads and unloads),
# code_page (the conversions that zqwfmt shares, which include nothing). A
# layer may include its own headers and those of the layers below it, never
# one above: the boundary uses the formatters, which use the configuration,
# which uses the module, never the other way round. Fails naming every include
# that points upwards.
set(layers api formatters config module code_page)
list(LENGTH layers layer_count)
set(upward_includes "")

# Adds to upward_includes every include line of the files given that names a
# path beginning with one of the folders of `folders_pattern` (a|b|...).
function(note_includes_of folders_pattern)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} includes
         REGEX "^[ \t]*#[ \t]*include[ \t]+\"(\\.\\./)*(${folders_pattern})/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      string(APPEND upward_includes "\n  ${name}: ${line}")
    endforeach()
  endforeach()
  set(upward_includes "${upward_includes}" PARENT_SCOPE)
endfunction()

foreach(rank RANGE 1 ${layer_count})
  math(EXPR index "${rank} - 1")
  list(GET layers ${index} layer)
  # The layers above this one.
  list(SUBLIST layers 0 ${index} above)
  if(NOT above)
    continue()
  endif()
  list(JOIN above "|" above_pattern)
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${layer}/*)
  note_includes_of("${above_pattern}" ${files})
endforeach()
# The hosts under tools/ see the plug-in as any host does, through the public
# header, and share only the code-page library's header, never a path into
# the plug-in's sources.
file(GLOB_RECURSE host_files ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
list(JOIN layers "|" layers_pattern)
note_includes_of("src|${layers_pattern}" ${host_files})
if(NOT upward_includes STREQUAL "")
  message(FATAL_ERROR "includes of a layer above, or of the plug-in's sources from a host:${upward_includes}")
endif()
