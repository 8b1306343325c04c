# What makes the shipped files of a release readable in a crash report and the
# same from one build to the next, whoever builds them and wherever.
#
# Release builds keep their optimisation and add debug information: the
# bundle's files are stripped when packed, and the -debug archive beside it
# keeps the DWARF (debug-symbols.cmake), so that an address of a crash report
# gives a file and a line. -g changes no instruction the compiler emits.
add_compile_options($<$<CONFIG:Release>:-g>)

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
