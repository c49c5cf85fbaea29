# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE): the package stamps the time of the
# source (packaging/source-date-epoch.sh) on what it holds, not the time it is made, unless
# SOURCE_DATE_EPOCH says otherwise.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND ${CPACK_FENNRAKE_SOURCE_DIR}/packaging/source-date-epoch.sh
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "packaging/source-date-epoch.sh failed: ${epoch}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
