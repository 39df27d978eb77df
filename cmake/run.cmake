# Runs the whole job: regen_enum writes the data file, regen_check reads it back. A missing
# directory for the data file is made first; where that is refused the run stops there, with
# the system's reason (mkdir gives it, cmake -E make_directory does not). A program refused for
# want of permission gets the same advice after its own error line.
get_filename_component(data_dir "${DATA_FILE}" DIRECTORY)
set(advice "Run as root, get write access to ${data_dir}, or build with -DREGEN_DATA_FILE=<a path you may write>.")
if(NOT IS_DIRECTORY "${data_dir}")
  execute_process(COMMAND mkdir -p -- "${data_dir}" RESULT_VARIABLE status ERROR_VARIABLE reason)
  if(NOT status EQUAL 0)
    string(STRIP "${reason}" reason)
    message(FATAL_ERROR "cannot create ${data_dir}, the directory of the data file: ${reason}\n${advice}")
  endif()
endif()
foreach(program IN ITEMS "${REGEN_ENUM}" "${REGEN_CHECK}")
  execute_process(COMMAND "${program}" RESULT_VARIABLE status ERROR_VARIABLE report ECHO_ERROR_VARIABLE)
  if(NOT status EQUAL 0)
    if(report MATCHES ": Permission denied\n")
      message(FATAL_ERROR "${program} failed with status ${status}\n${advice}")
    endif()
    message(FATAL_ERROR "${program} failed with status ${status}")
  endif()
endforeach()
