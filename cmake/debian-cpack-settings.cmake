# Read by cpack before it installs the files of the Debian packages
# (CPACK_PROJECT_CONFIG_FILE of debian-packages.cmake): the entries take the
# commit's time, as the bundles' do, and the changelog that the install then
# copies into both packages is written here, dated by that time, so that two
# builds of one commit, in whatever folder and with or without a git checkout,
# give the same packages. Compressed as Debian's policy asks, with gzip -9n
# (no name or time inside).
include(${CMAKE_CURRENT_LIST_DIR}/bundle-cpack-settings.cmake)
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
get_filename_component(folder "${CPACK_ZQW_DEBIAN_CHANGELOG}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(text "${folder}/changelog")
file(WRITE "${text}"
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9nc "${text}" OUTPUT_FILE "${CPACK_ZQW_DEBIAN_CHANGELOG}"
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${text}")
