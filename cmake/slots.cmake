# regen_cores_file(<file> <slots>): writes CTest's resource file for the test presets, one
# resource "cores" with <slots> slots, each test taking one; with <slots> empty, as many as
# nproc counts the CPUs that this process may use (its affinity, as under taskset, and what else
# nproc honours). Anything but a whole number of at least 1 stops the configuration.
#
# Also a script, for its test: cmake -DFILE=<file> -DSLOTS=<slots> -P slots.cmake
function(regen_cores_file file slots)
  if(slots STREQUAL "")
    execute_process(COMMAND nproc OUTPUT_VARIABLE slots OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT slots MATCHES "^[1-9][0-9]*$")
      message(FATAL_ERROR "regen: nproc did not count the CPUs (Debian package coreutils)")
    endif()
  elseif(NOT slots MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "regen: REGEN_TEST_SLOTS is \"${slots}\": give a whole number of at least 1, or leave it empty for one a CPU")
  endif()
  file(WRITE "${file}"
    "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"cores\": [{\"id\": \"0\", \"slots\": ${slots}}]}]}\n")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  regen_cores_file("${FILE}" "${SLOTS}")
endif()
