# Checks that the fault tests' wrappers reach every system call of the file writer: each symbol
# that the writer's objects (finding the file, holding signals, taking over the old file's rules,
# writing and renaming) leave undefined is wrapped, or is one that cannot fail on a file
# (C++ runtime, memory and string functions, the sanitizers' hooks, and in the object that holds
# signals only, the raw system calls of the signal mask). A call under another name (open64
# under large-file macros, __openat_2 under _FORTIFY_SOURCE) or a new call of the writer's fails
# here until it is wrapped or listed.
#
# cmake -DNM=<nm> -DOBJECTS=<objects> -DWRAPPED=<names> -P wrapped.cmake
cmake_minimum_required(VERSION 3.25)
set(out "")
foreach(concept IN ITEMS locate held takeover replace)
  set(writer "")
  foreach(object IN LISTS OBJECTS)
    if(object MATCHES "/${concept}\\.cpp\\.o$")
      set(writer "${object}")
    endif()
  endforeach()
  if(NOT writer)
    message(FATAL_ERROR "no object ${concept}.cpp.o of the writer among ${OBJECTS}")
  endif()
  execute_process(COMMAND "${NM}" -u "${writer}" OUTPUT_VARIABLE one RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${writer} failed")
  endif()
  if(concept STREQUAL "held")
    string(REGEX REPLACE "U syscall[^\n]*" "" one "${one}")
  endif()
  string(APPEND out "${one}")
endforeach()
string(REGEX MATCHALL "U [^\n]+" undefined "${out}")
set(harmless
  "^_Z" "^__cxa_" "^__gxx_personality" "^_Unwind_" "^__stack_chk_fail$" "^__errno_location$"
  "^mem(cpy|move|set|cmp|chr)$" "^bcmp$" "^str(len|cmp)$" "^__(asan|ubsan|sanitizer|msan|tsan)_" "^__dso_handle$"
  "^get(pid|euid|uid|gid|egid)$"
  "^_GLOBAL_OFFSET_TABLE_$")
set(missing "")
set(seen "")
foreach(entry IN LISTS undefined)
  string(REGEX REPLACE "^U ([^@ ]+).*" "\\1" name "${entry}")
  if(name IN_LIST WRAPPED)
    list(APPEND seen "${name}")
    continue()
  endif()
  set(ok OFF)
  foreach(pattern IN LISTS harmless)
    if(name MATCHES "${pattern}")
      set(ok ON)
    endif()
  endforeach()
  if(NOT ok)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the writer calls ${missing}, which the fault tests do not wrap")
endif()
if(NOT seen)
  message(FATAL_ERROR "the writer references none of the wrapped calls: ${out}")
endif()
message(STATUS "wrapped calls of the writer: ${seen}")
