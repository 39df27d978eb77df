# Runs the whole job: regen_enum writes the data file, regen_check reads it back.
# Creating the directory may be refused; the generator then says why it cannot write.
get_filename_component(data_dir "${DATA_FILE}" DIRECTORY)
if(NOT IS_DIRECTORY "${data_dir}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${data_dir}" ERROR_QUIET)
endif()
foreach(program IN ITEMS "${REGEN_ENUM}" "${REGEN_CHECK}")
  execute_process(COMMAND "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed with status ${status}")
  endif()
endforeach()
