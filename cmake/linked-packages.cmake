# What a link took from outside the project, read from the linker's map file
# (-Map), and the Debian packages it came from. Used when the notices are
# written (third-party-notices.cmake) and by the test that checks them.
#
# zqw_statically_linked_files(map out): the static archives of which the link
# took at least one member ("Archive member included ..." in the map) and the
# object files it loaded, outside the build (the C run-time's start and end
# objects, say), as absolute paths without "..", sorted. The project's own
# archives and objects are named relative to the build folder and left out.
function(zqw_statically_linked_files map out)
  file(STRINGS "${map}" lines)
  set(files "")
  set(in_members FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Archive member included")
      set(in_members TRUE)
    elseif(in_members AND line MATCHES "^(Discarded input sections|Allocating common symbols|Memory Configuration)")
      set(in_members FALSE)
    endif()
    if(in_members AND line MATCHES "^(/[^(]+\\.a)\\(")
      list(APPEND files "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^LOAD (/.+\\.o(bj)?)$")
      list(APPEND files "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(resolved "")
  foreach(file IN LISTS files)
    file(REAL_PATH "${file}" real)
    list(APPEND resolved "${real}")
  endforeach()
  list(REMOVE_DUPLICATES resolved)
  list(SORT resolved)
  set(${out} "${resolved}" PARENT_SCOPE)
endfunction()

# zqw_debian_package_of(file out): the binary package that installed `file`
# (without its ":arch"), through dpkg-query (DPKG_QUERY, if set, names it), or
# empty where no package owns it or dpkg-query is absent: the caller decides
# whether that may pass.
function(zqw_debian_package_of file out)
  if(NOT DPKG_QUERY)
    set(DPKG_QUERY dpkg-query)
  endif()
  # /usr-merged systems list some files under /lib rather than /usr/lib.
  set(candidates "${file}")
  if(file MATCHES "^/usr(/.*)$")
    list(APPEND candidates "${CMAKE_MATCH_1}")
  endif()
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND ${DPKG_QUERY} -S "${candidate}" OUTPUT_VARIABLE owners
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND owners MATCHES "^([^:, ]+)")
      set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
