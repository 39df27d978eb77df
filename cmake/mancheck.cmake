# Renders one manual page with groff and fails on any warning or error: groff reports those on
# standard error, and some of them leave the exit status at 0.
execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff status ${status}\n${err}")
endif()
