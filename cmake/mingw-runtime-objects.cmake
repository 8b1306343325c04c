# The DLL links GCC's run-time statically, and two objects of that run-time
# make kernel objects which nothing in it ever releases (which, and why that
# matters: src/module/runtime_objects_win32.cpp).
#
# zqw_link_releasable_runtime(target) links copies of those objects into
# `target`, in place of the archive's, whose calls of CreateSemaphoreW and
# TlsAlloc go to the DLL's own `zqw_runtime_CreateSemaphoreW` and
# `zqw_runtime_TlsAlloc` instead (defined in that file), which remember what
# they make so that the unload releases it. Nothing else in the DLL is
# redirected.

# One member of `archive`, copied with its imports renamed as `renames` says
# ("import=name" pairs separated by commas), linked into `target`.
function(zqw_link_releasable_member target archive member renames)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/releasable-runtime/${member})
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -DARCHIVE=${archive} -DMEMBER=${member} -DOUTPUT=${object}
            -DRENAMES=${renames} -DAR=${CMAKE_AR} -DOBJCOPY=${CMAKE_OBJCOPY} -DNM=${CMAKE_NM}
            -P ${PROJECT_SOURCE_DIR}/cmake/release-runtime-object.cmake
    DEPENDS ${archive} ${PROJECT_SOURCE_DIR}/cmake/release-runtime-object.cmake
    COMMENT "Run-time object ${member} with releasable locks"
    VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${object})
endfunction()

function(zqw_link_releasable_runtime target)
  # The archive of the compiler that links the DLL: the win32 thread model's.
  execute_process(COMMAND ${ZQW_DLL_CXX_COMPILER} -print-file-name=libgcc_eh.a
                  OUTPUT_VARIABLE archive OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${archive}" OR NOT EXISTS "${archive}")
    message(FATAL_ERROR "The compiler of the DLL names no libgcc_eh.a (got \"${archive}\")")
  endif()

  # Import names as the linker sees them: 32-bit x86 puts an underscore
  # before C names and the size of the stdcall arguments after them.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(create_semaphore "__imp__CreateSemaphoreW@16=_zqw_runtime_CreateSemaphoreW")
    set(tls_alloc "__imp__TlsAlloc@0=_zqw_runtime_TlsAlloc")
    zqw_link_releasable_member(${target} ${archive} unwind-dw2-fde.o "${create_semaphore}")
  else()
    set(create_semaphore "__imp_CreateSemaphoreW=zqw_runtime_CreateSemaphoreW")
    set(tls_alloc "__imp_TlsAlloc=zqw_runtime_TlsAlloc")
  endif()
  zqw_link_releasable_member(${target} ${archive} emutls.o "${create_semaphore},${tls_alloc}")
endfunction()
