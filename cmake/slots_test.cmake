# Checks slots.cmake in the folder DIR: run on one CPU (taskset) it gives one slot, whatever the
# machine has; a number given is taken as it is; anything but a whole number of at least 1
# stops with a line naming REGEN_TEST_SLOTS.
#
# cmake -DSLOTS_SCRIPT=<slots.cmake> -DDIR=<folder> -P slots_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

# The first CPU that this process may use: "pid N's current affinity list: 0-3,8".
execute_process(COMMAND sh -c "taskset -cp $$" OUTPUT_VARIABLE affinity RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT affinity MATCHES "list: ([0-9]+)")
  message(FATAL_ERROR "taskset does not tell this process's CPUs: ${affinity}")
endif()
set(cpu ${CMAKE_MATCH_1})

foreach(case IN ITEMS "=1" "3=3" "0" "abc" "2x" "-1")
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 given)
  list(LENGTH case fields)
  set(file "${DIR}/cores${given}.json")
  execute_process(COMMAND taskset -c ${cpu} "${CMAKE_COMMAND}" "-DFILE=${file}" "-DSLOTS=${given}" -P "${SLOTS_SCRIPT}"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(fields EQUAL 2)
    list(GET case 1 expected)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "slots \"${given}\": status ${status}, ${err}")
    endif()
    file(READ "${file}" json)
    string(JSON slots GET "${json}" local 0 cores 0 slots)
    if(NOT slots EQUAL expected)
      message(FATAL_ERROR "slots \"${given}\" on one CPU: ${slots} slots, not ${expected}")
    endif()
  elseif(status EQUAL 0 OR NOT err MATCHES "REGEN_TEST_SLOTS is \"${given}\"" OR EXISTS "${file}")
    message(FATAL_ERROR "slots \"${given}\" was taken: status ${status}, ${err}")
  endif()
endforeach()
