# Checks run.cmake in the folder DIR: a directory for the data file that cannot be made stops
# the run with the system's reason before any program runs; a missing one is made, and then
# the two programs run in turn; a program refused for want of permission is followed by advice.
#
# cmake -DRUN=<run.cmake> -DDIR=<folder> -P run_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

# Runs run.cmake for the data file data with the programs enum and check, and sets status and
# err, its standard error with each run of spaces and line feeds made one space.
function(run data enum check)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DDATA_FILE=${data}" "-DREGEN_ENUM=${enum}" "-DREGEN_CHECK=${check}" -P "${RUN}"
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(status "${result}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

# A regular file where a folder of the path should be: refused whoever runs it, root too.
file(WRITE "${DIR}/file" "")
run("${DIR}/file/data/acyclic_regen.txt" false false)
if(status EQUAL 0 OR NOT err MATCHES "cannot create ${DIR}/file/data, the directory of the data file: .*Not a directory")
  message(FATAL_ERROR "refused directory: status ${status}, ${err}")
endif()
if(err MATCHES "failed with status")
  message(FATAL_ERROR "refused directory: a program ran: ${err}")
endif()

# A missing directory two levels deep: made, then regen_enum (here true) and regen_check (false) run.
run("${DIR}/made/deeper/acyclic_regen.txt" true false)
if(NOT IS_DIRECTORY "${DIR}/made/deeper" OR status EQUAL 0 OR NOT err MATCHES "false failed with status 1"
   OR err MATCHES "true failed")
  message(FATAL_ERROR "missing directory: status ${status}, ${err}")
endif()

# A program refused for want of permission (here a script that says so, as regen_enum would as
# another user than root): its line, then the advice.
set(refused "${DIR}/refused.sh")
file(WRITE "${refused}" "#!/bin/sh\necho 'regen_enum: cannot write ${DIR}/made/acyclic_regen.txt: Permission denied' >&2\nexit 1\n")
file(CHMOD "${refused}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
run("${DIR}/made/acyclic_regen.txt" "${refused}" false)
if(status EQUAL 0 OR NOT err MATCHES "^regen_enum: cannot write .*: Permission denied .*refused.sh failed with status 1 Run as root, get write access to ${DIR}/made, or build with -DREGEN_DATA_FILE=")
  message(FATAL_ERROR "permission denied: status ${status}, ${err}")
endif()
