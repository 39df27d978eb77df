# Runs the whole job: regen_enum writes the data file, regen_check reads it back. A missing
# directory for the data file is made first; where that is refused the run stops there, with
# the system's reason (mkdir gives it, cmake -E make_directory does not).
get_filename_component(data_dir "${DATA_FILE}" DIRECTORY)
if(NOT IS_DIRECTORY "${data_dir}")
  execute_process(COMMAND mkdir -p -- "${data_dir}" RESULT_VARIABLE status ERROR_VARIABLE reason)
  if(NOT status EQUAL 0)
    string(STRIP "${reason}" reason)
    message(FATAL_ERROR "cannot create ${data_dir}, the directory of the data file: ${reason}\n"
                        "Run as root, make it yourself, or build with -DREGEN_DATA_FILE=<a path you may write>.")
  endif()
endif()
foreach(program IN ITEMS "${REGEN_ENUM}" "${REGEN_CHECK}")
  execute_process(COMMAND "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed with status ${status}")
  endif()
endforeach()
