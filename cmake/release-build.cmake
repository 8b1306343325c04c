# What makes the shipped files of a release readable in a crash report and the
# same from one build to the next, whoever builds them and wherever.
#
# zqw_release_debug_information(target...): release builds of the targets,
# and of the project's libraries they link, keep their optimisation and add
# debug information. The bundle's files are stripped when packed, and the
# -debug archive beside it keeps the DWARF (debug-symbols.cmake), so that an
# address of a crash report gives a file and a line. -g changes no instruction
# the compiler emits; it is left out of what does not ship (the tests), whose
# builds it would only slow down.
function(zqw_release_debug_information)
  set(pending ${ARGN})
  set(done "")
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target})
      continue()  # a system library or a generator expression
    endif()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      set(target ${aliased})
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(target IN_LIST done OR imported OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    list(APPEND done ${target})
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-g>)
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(linked)
      list(APPEND pending ${linked})
    endif()
  endwhile()
endfunction()

# Paths inside the objects (debug information, assertion texts) are relative
# to the source tree rather than naming the folder of a clone or of a build:
# src/api/exports.cpp is "./src/api/exports.cpp" in every build. The build
# folder's map comes last, as it lies inside the source tree in the presets,
# and the last map that matches wins.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

if(WIN32)
  # The linker writes the link's time into each PE file's header unless told
  # not to; the field stays 0, and two builds of one commit give one file.
  add_link_options(LINKER:--no-insert-timestamp)
endif()
