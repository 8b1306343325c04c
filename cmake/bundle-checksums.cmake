# Run by cpack once the archives are made (CPACK_POST_BUILD_SCRIPTS): a
# SHA-256 file beside each archive and its debug archive, "<archive>.sha256",
# in the form `sha256sum -c` reads. cpack names the archive where it made it,
# before it copies it to CPACK_PACKAGE_DIRECTORY, where the debug archive lies.
# A Debian package (debian-packages.cmake) has no debug archive.
foreach(made IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(archive "${made}" NAME)
  set(pairs "${archive}=${made}")
  if(archive MATCHES "\\.(zip|tar\\.gz)$")
    string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "-debug.\\1" debug_archive "${archive}")
    list(APPEND pairs "${debug_archive}=${CPACK_PACKAGE_DIRECTORY}/${debug_archive}")
  endif()
  foreach(pair IN LISTS pairs)
    string(REGEX MATCH "^([^=]+)=(.+)$" ignored "${pair}")
    file(SHA256 "${CMAKE_MATCH_2}" hash)
    file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${CMAKE_MATCH_1}.sha256" "${hash}  ${CMAKE_MATCH_1}\n")
  endforeach()
endforeach()
