# Checks one manual page: its header (.TH) names the source as "regen VERSION", groff renders it
# without any warning or error, and the rendered text names the data file DATA_FILE (and the
# temporary file beside it) wherever it names one: no other data file shows but the default,
# where the page says it is the default. groff reports its warnings on standard error, and some
# of them leave the exit status at 0. A path longer than a line cannot be broken, which groff
# warns of: that warning counts only with BREAK set, for a page made for a short path.
#
# cmake -DGROFF=<groff> -DPAGE=<page> -DVERSION=<version> -DDATA_FILE=<path> [-DBREAK=ON]
#       -P mancheck.cmake
file(STRINGS "${PAGE}" header REGEX "^\\.TH " LIMIT_COUNT 1)
string(REPLACE "." "\\." version "${VERSION}")
if(NOT header MATCHES "^\\.TH [^ ]+ [0-9]+ [0-9]+-[0-9]+-[0-9]+ \"regen ${version}\" ")
  message(FATAL_ERROR "${PAGE}: the header does not show version ${VERSION}: ${header}")
endif()
set(warnings -ww)
if(NOT BREAK)
  list(APPEND warnings -Wbreak)
endif()
execute_process(COMMAND "${GROFF}" -man -Tutf8 ${warnings} -z "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff status ${status}\n${err}")
endif()

# The text as a terminal shows it, without bold or underlining, on lines long enough that no
# path is broken or hyphenated.
execute_process(COMMAND "${GROFF}" -man -Tutf8 -P-c -P-b -P-u -rLL=4000n "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE text)
string(FIND "${text}" "${DATA_FILE}" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "${PAGE}: the rendered page does not name ${DATA_FILE}")
endif()
get_filename_component(name "${DATA_FILE}" NAME)
get_filename_component(dir "${DATA_FILE}" DIRECTORY)
string(REPLACE "${DATA_FILE}" "" rest "${text}")
string(REPLACE "${dir}" "" rest "${rest}")
string(REPLACE ".${name}.XXXXXX" "" rest "${rest}")
string(REPLACE "by default /mnt/data/acyclic_regen.txt" "" rest "${rest}")
if(rest MATCHES "[^ ]*(/mnt|acyclic_regen|XXXXXX)[^ ]*")
  message(FATAL_ERROR "${PAGE}: the rendered page names another file than ${DATA_FILE}: ${CMAKE_MATCH_0}")
endif()
