# Writes the copyright file and the compressed changelog of the Debian
# packages (debian-packages.cmake):
#   cmake -DNOTICES=... -DCOPYRIGHT=... -DCHANGELOG=... -DPACKAGE=... -DVERSION=...
#         -DMAINTAINER=... -DSOURCE_DIR=... -P debian-doc-files.cmake
# The changelog's date is the commit's (or SOURCE_DATE_EPOCH's), so that two
# builds of one commit give the same packages.
cmake_minimum_required(VERSION 3.25)
file(READ "${NOTICES}" notices)
file(WRITE "${COPYRIGHT}"
     "ZQWFormattingAPI ${VERSION}\n\n"
     "The owner of ZQWFormattingAPI has not stated terms for the plug-in's own code yet.\n\n"
     "${notices}")

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT commit_time MATCHES "^[0-9]+$")
    set(commit_time 0)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
endif()
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
get_filename_component(folder "${CHANGELOG}" DIRECTORY)
set(text "${folder}/changelog")
file(WRITE "${text}"
     "${PACKAGE} (${VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${VERSION}.\n\n"
     " -- ${MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9nc "${text}" OUTPUT_FILE "${CHANGELOG}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${text}")
