# Read before project(): a build tool or compiler that the configuration names but that is not
# installed stops it here, with one line naming the Debian packages to install. CMake's own
# checks would stop later with a longer message, and leave in the cache what they found of the
# missing tool, so that the same command still failed once it was installed. Stopping before
# project() leaves nothing of the kind: the next run, with the tool there, detects it afresh.

function(regen_missing what packages)
  if(packages MATCHES " ")
    message(FATAL_ERROR "regen: ${what} not found (Debian packages ${packages}); install them, then run the same command again")
  endif()
  message(FATAL_ERROR "regen: ${what} not found (Debian package ${packages}); install it, then run the same command again")
endfunction()

# The generator's build tool.
if(NOT CMAKE_MAKE_PROGRAM)
  if(CMAKE_GENERATOR STREQUAL "Ninja")
    find_program(regen_make NAMES ninja-build ninja samu NO_CACHE)
    if(NOT regen_make)
      regen_missing("ninja, the build tool of the Ninja generator," "ninja-build")
    endif()
  elseif(CMAKE_GENERATOR STREQUAL "Unix Makefiles")
    find_program(regen_make NAMES gmake make smake NO_CACHE)
    if(NOT regen_make)
      regen_missing("make, the build tool of the Unix Makefiles generator," "make")
    endif()
  endif()
endif()

# The compiler: the one named (a preset's CMAKE_CXX_COMPILER, or CXX), else the first of those
# that CMake itself looks for. Its Debian packages, with the sanitizer runtime where the flags
# ask for sanitizers: Debian ships clang's apart from clang, g++'s with it.
if(CMAKE_CXX_COMPILER)
  set(regen_cxx_names "${CMAKE_CXX_COMPILER}")
elseif(DEFINED ENV{CXX} AND NOT "$ENV{CXX}" STREQUAL "")
  separate_arguments(regen_cxx_names UNIX_COMMAND "$ENV{CXX}")
  list(GET regen_cxx_names 0 regen_cxx_names)
else()
  set(regen_cxx_names c++ g++ clang++)
endif()
list(GET regen_cxx_names 0 regen_cxx_name)
get_filename_component(regen_cxx_name "${regen_cxx_name}" NAME)
string(REGEX MATCH "-fsanitize=" regen_sanitize "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
if(regen_cxx_name MATCHES "clang")
  set(regen_packages clang)
  if(regen_sanitize)
    string(APPEND regen_packages " libclang-rt-dev")
  endif()
else()
  set(regen_packages g++)
endif()
find_program(regen_cxx NAMES ${regen_cxx_names} NO_CACHE)
if(NOT regen_cxx)
  regen_missing("the C++ compiler ${regen_cxx_name}" "${regen_packages}")
endif()

# A program of one line, built with the configuration's flags, tells whether the sanitizers'
# runtime is there.
if(regen_sanitize)
  set(regen_probe "${CMAKE_BINARY_DIR}/CMakeFiles/regen_sanitizer_probe")
  file(WRITE "${regen_probe}.cpp" "int main() { return 0; }\n")
  separate_arguments(regen_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(COMMAND "${regen_cxx}" ${regen_flags} "${regen_probe}.cpp" -o "${regen_probe}"
                  RESULT_VARIABLE regen_status OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE "${regen_probe}.cpp" "${regen_probe}")
  if(NOT regen_status EQUAL 0)
    regen_missing("the sanitizer runtime of ${regen_cxx_name}" "${regen_packages}")
  endif()
endif()
