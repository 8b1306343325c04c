# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the archives'
# entries take the time of the commit that was built rather than the build's,
# through SOURCE_DATE_EPOCH, which cpack's archive writer honours (entry
# times, and no time in the gzip header). A SOURCE_DATE_EPOCH of the caller's
# is kept; outside a git checkout, without one, the files' own times remain.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_ZQW_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "Neither SOURCE_DATE_EPOCH nor a git commit gives the bundle's time: "
                    "its entries keep the files' times")
  endif()
endif()
