# Makes both manual pages in the folder DIR for a data file whose path holds characters that
# roff would otherwise take for its own (backslash, hyphen, space, double quote, leading dots),
# then checks each as mancheck.cmake does, every groff warning included: the rendered page shows
# that path as it is. The path is only text in the pages; no file is made there.
#
# cmake -DGROFF=<groff> -DSOURCE=<man folder> -DVERSION=<version> -DDIR=<folder> -P manpage_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/manpage.cmake)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(data_file "/.o d\\d-\"1\"/.da-ta.txt")
foreach(page IN ITEMS regen_enum.1 regen_check.1)
  regen_manpage("${SOURCE}/${page}.in" "${DIR}/${page}" "${data_file}" "${VERSION}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DGROFF=${GROFF}" "-DPAGE=${DIR}/${page}" "-DVERSION=${VERSION}"
            "-DDATA_FILE=${data_file}" -DBREAK=ON -P "${CMAKE_CURRENT_LIST_DIR}/mancheck.cmake"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${page} for ${data_file}:\n${err}")
  endif()
endforeach()
