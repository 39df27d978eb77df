# Checks one manual page: its header (.TH) names the source as "regen VERSION", and groff renders
# it without any warning or error. groff reports those on standard error, and some of them leave
# the exit status at 0.
#
# cmake -DGROFF=<groff> -DPAGE=<page> -DVERSION=<version> -P mancheck.cmake
file(STRINGS "${PAGE}" header REGEX "^\\.TH " LIMIT_COUNT 1)
string(REPLACE "." "\\." version "${VERSION}")
if(NOT header MATCHES "^\\.TH [^ ]+ [0-9]+ [^ ]+ \"regen ${version}\" ")
  message(FATAL_ERROR "${PAGE}: the header does not show version ${VERSION}: ${header}")
endif()
execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff status ${status}\n${err}")
endif()
