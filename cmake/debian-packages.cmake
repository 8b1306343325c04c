# The Debian packages of a Linux build, made by cpack from a configuration of
# their own beside the bundle's:
#   cpack --config build/<preset>/CPackDebianConfig.cmake -B out
# gives two packages of the conventional install under /usr:
#   zqwformattingapi      the runtime and tools components: the plug-in and
#                         its example INI in lib/ZQWFormattingAPI/, zqwfmt in
#                         bin/, its manual page and bash completion
#   zqwformattingapi-dev  the development component: the header and the CMake
#                         package; depends on the first, of the same version
# each with the copyright file and changelog Debian's tools expect in
# share/doc/<package>/ (components debian_runtime and debian_development,
# installed only here). Included by packaging.cmake at the top level.

set(ZQW_DEBIAN_MAINTAINER "ZQWFormattingAPI maintainers <maintainers@zqwformattingapi.invalid>"
    CACHE STRING "The Maintainer field of the Debian packages")
set(ZQW_DEBIAN_RUNTIME_PACKAGE zqwformattingapi)
set(ZQW_DEBIAN_DEVELOPMENT_PACKAGE zqwformattingapi-dev)

# Debian's names of the build's processor.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ZQW_DEBIAN_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(ZQW_DEBIAN_ARCHITECTURE armhf)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZQW_DEBIAN_ARCHITECTURE amd64)
else()
  set(ZQW_DEBIAN_ARCHITECTURE i386)
endif()

# A native build's run-time dependencies come from dpkg-shlibdeps. A cross
# build's libraries belong to Debian's cross packages (libc6-arm64-cross...),
# which dpkg-shlibdeps would name in place of the target's own: there they
# are stated by hand, at the oldest versions whose symbols the files import
# (the newest symbol versions that zqw_oldest_platform allows: glibc 2.34,
# GLIBCXX_3.4.26 of GCC 9, and libgcc_s, which every GCC since 3.0 has).
if(CMAKE_CROSSCOMPILING)
  set(ZQW_DEBIAN_SHLIBDEPS OFF)
  set(ZQW_DEBIAN_RUNTIME_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 9)")
else()
  set(ZQW_DEBIAN_SHLIBDEPS ON)
  set(ZQW_DEBIAN_RUNTIME_DEPENDS "")
endif()

# The copyright file, made by the build from the notices; the changelog,
# written when cpack runs (debian-cpack-settings.cmake), with the commit's date.
set(ZQW_DEBIAN_DOC_DIR ${PROJECT_BINARY_DIR}/debian-doc)
set(ZQW_DEBIAN_COPYRIGHT ${ZQW_DEBIAN_DOC_DIR}/copyright)
set(ZQW_DEBIAN_CHANGELOG ${ZQW_DEBIAN_DOC_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${ZQW_DEBIAN_COPYRIGHT}
  COMMAND ${CMAKE_COMMAND} -DNOTICES=${ZQW_NOTICES} -DCOPYRIGHT=${ZQW_DEBIAN_COPYRIGHT}
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/debian-copyright.cmake
  DEPENDS ${ZQW_NOTICES} ${CMAKE_CURRENT_LIST_DIR}/debian-copyright.cmake
  COMMENT "Copyright file of the Debian packages"
  VERBATIM)
add_custom_target(zqw_debian_doc_files ALL DEPENDS ${ZQW_DEBIAN_COPYRIGHT})
foreach(kind IN ITEMS RUNTIME DEVELOPMENT)
  string(TOLOWER ${kind} component)
  install(FILES ${ZQW_DEBIAN_COPYRIGHT} ${ZQW_DEBIAN_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZQW_DEBIAN_${kind}_PACKAGE}
          COMPONENT debian_${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_ZQW_DEBIAN_CONFIG ${PROJECT_BINARY_DIR}/CPackDebianConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_ZQW_DEBIAN_CONFIG} CONTENT [[
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "@ZQW_DEBIAN_RUNTIME_PACKAGE@")
set(CPACK_PACKAGE_VERSION "@PROJECT_VERSION@")
set(CPACK_PACKAGE_VENDOR "@PROJECT_NAME@")
set(CPACK_PACKAGE_CONTACT "@ZQW_DEBIAN_MAINTAINER@")
# Each package's description gives its own synopsis line: cpack adds the
# summary before it only when the summary differs from its default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "formatting plug-in for vehicle-diagnostics hosts")
set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "The ZQWFormattingAPI plug-in, its zqwfmt command and its development files.")
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;ALL;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS "@ZQW_DIRECTORY_PERMISSIONS@")
set(CPACK_PROJECT_CONFIG_FILE "@CMAKE_CURRENT_LIST_DIR@/debian-cpack-settings.cmake")
set(CPACK_ZQW_DEBIAN_CHANGELOG "@ZQW_DEBIAN_CHANGELOG@")
set(CPACK_POST_BUILD_SCRIPTS "@CPACK_POST_BUILD_SCRIPTS@")
set(CPACK_ZQW_SOURCE_DIR "@PROJECT_SOURCE_DIR@")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime tools debian_runtime development debian_development)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_RUNTIME_GROUP runtime)
set(CPACK_COMPONENT_TOOLS_GROUP runtime)
set(CPACK_COMPONENT_DEBIAN_RUNTIME_GROUP runtime)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development)
set(CPACK_COMPONENT_DEBIAN_DEVELOPMENT_GROUP development)

set(CPACK_PACKAGE_FILE_NAME "@ZQW_DEBIAN_RUNTIME_PACKAGE@_@PROJECT_VERSION@_@ZQW_DEBIAN_ARCHITECTURE@")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE @ZQW_DEBIAN_ARCHITECTURE@)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "@ZQW_DEBIAN_MAINTAINER@")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "@ZQW_DEBIAN_RUNTIME_PACKAGE@")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS @ZQW_DEBIAN_SHLIBDEPS@)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "@ZQW_DEBIAN_RUNTIME_DEPENDS@")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "formatting plug-in for vehicle-diagnostics hosts
ZQWFormattingAPI converts the raw values of vehicle diagnostics (dates,
durations, hexadecimal data) into the texts a diagnostics host shows. The
host loads the plug-in from /usr/lib/ZQWFormattingAPI, where its example
INI file lies beside it. The zqwfmt command converts values given on its
command line or logged one per line.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "@ZQW_DEBIAN_DEVELOPMENT_PACKAGE@")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "@ZQW_DEBIAN_RUNTIME_PACKAGE@ (= @PROJECT_VERSION@)")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "formatting plug-in for vehicle-diagnostics hosts (development files)
The C header of the ZQWFormattingAPI plug-in's interface and its CMake
package (find_package(ZQWFormattingAPI)), for the authors of hosts that
load or link the plug-in of the zqwformattingapi package.")
]] @ONLY)
