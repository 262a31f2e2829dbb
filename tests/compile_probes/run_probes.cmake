# Compiles each probe against the project's headers with the flags the
# reference source is built with (compile_commands.json), syntax only. A
# probe writes the preset where only the edit path may: it must not
# compile. Its control (KROMEL_PROBE_CONTROL, the write turned into a read)
# must, so the refusal is the write's and not a missing header. The first
# error names a read-only object, unless the probe says which refusal it
# expects in a line "// Refused: <regex>" (a private member, say).
#   -DCOMMANDS=<compile_commands.json> -DREFERENCE=<a source in it>
#   -DPROBES=<this folder>
file(READ "${COMMANDS}" Json)
string(JSON Count LENGTH "${Json}")
math(EXPR Last "${Count} - 1")
set(Command "")
foreach(I RANGE ${Last})
  string(JSON File GET "${Json}" ${I} file)
  if(File STREQUAL REFERENCE)
    string(JSON Command GET "${Json}" ${I} command)
    string(JSON Directory GET "${Json}" ${I} directory)
    break()
  endif()
endforeach()
if(Command STREQUAL "")
  message(FATAL_ERROR "${REFERENCE} is not in ${COMMANDS}")
endif()
separate_arguments(Args UNIX_COMMAND "${Command}")
# The compiler and its flags, without the output and the source.
set(Flags "")
set(Skip FALSE)
foreach(A IN LISTS Args)
  if(Skip)
    set(Skip FALSE)
  elseif(A STREQUAL "-o")
    set(Skip TRUE)
  elseif(NOT A STREQUAL "-c" AND NOT A STREQUAL REFERENCE)
    list(APPEND Flags "${A}")
  endif()
endforeach()

file(GLOB Probes "${PROBES}/*.cpp")
list(SORT Probes)
set(Failed FALSE)
foreach(Probe IN LISTS Probes)
  get_filename_component(Name "${Probe}" NAME_WE)
  execute_process(COMMAND ${Flags} -fsyntax-only -DKROMEL_PROBE_CONTROL "${Probe}"
                  WORKING_DIRECTORY "${Directory}" RESULT_VARIABLE ControlResult
                  ERROR_VARIABLE ControlErrors)
  execute_process(COMMAND ${Flags} -fsyntax-only "${Probe}"
                  WORKING_DIRECTORY "${Directory}" RESULT_VARIABLE ProbeResult
                  ERROR_VARIABLE ProbeErrors)
  string(REGEX MATCH "error:[^\n]*" FirstError "${ProbeErrors}")
  set(Expected "const|read-only")
  file(STRINGS "${Probe}" Said REGEX "^// Refused: ")
  if(Said)
    list(GET Said 0 Said)
    string(REGEX REPLACE "^// Refused: " "" Expected "${Said}")
  endif()
  if(NOT ControlResult EQUAL 0)
    message(SEND_ERROR "${Name}: the control does not compile:\n${ControlErrors}")
    set(Failed TRUE)
  elseif(ProbeResult EQUAL 0)
    message(SEND_ERROR "${Name}: the write compiles")
    set(Failed TRUE)
  elseif(NOT FirstError MATCHES "${Expected}")
    message(SEND_ERROR "${Name}: refused for another reason: ${FirstError}")
    set(Failed TRUE)
  else()
    message(STATUS "${Name}: refused, ${FirstError}")
  endif()
endforeach()
list(LENGTH Probes N)
if(N LESS 4)
  message(SEND_ERROR "only ${N} probes under ${PROBES}")
endif()
