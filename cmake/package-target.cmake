# zqw_package_target(out system processor pointer_size): the kind of process a
# build makes, as "<system> <family>" ("Linux x86-64", "Windows x86"), where
# the family is x86, x86-64, aarch64 or arm. The pointer size (bytes, may be
# empty) decides between the 32- and 64-bit members of a family, since
# CMAKE_SYSTEM_PROCESSOR names the build machine's processor in a native
# build (AMD64 for a 32-bit build with Visual Studio) and each toolchain spells
# it its own way (i686, x86_64, armhf, arm64).
# This file is also copied into the package's version file, which runs it in
# the host project.
function(zqw_package_target out system processor pointer_size)
  string(TOLOWER "${processor}" processor)
  if(processor MATCHES "^(i[3-6]86|x86|x86_64|amd64|x64)$")
    set(family x86)
  elseif(processor MATCHES "^(aarch64|arm64|arm.*)$")
    set(family arm)
  else()
    set(family "${processor}")
  endif()
  if(NOT pointer_size MATCHES "^[48]$")
    # No language is enabled: the processor's own name decides.
    if(processor MATCHES "^(x86_64|amd64|x64|aarch64|arm64)$")
      set(pointer_size 8)
    else()
      set(pointer_size 4)
    endif()
  endif()
  if(family STREQUAL "x86" AND pointer_size EQUAL 8)
    set(family x86-64)
  elseif(family STREQUAL "arm" AND pointer_size EQUAL 8)
    set(family aarch64)
  endif()
  set(${out} "${system} ${family}" PARENT_SCOPE)
endfunction()
