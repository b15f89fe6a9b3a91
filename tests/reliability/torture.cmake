# Settings torture for one key: chromaweave-render runs with the key set to
# each hostile value in turn and must either run all its steps or end through
# the display-failure path (its message on standard error, status 1). A
# crash, a sanitizer report, a hang (TIMEOUT seconds), any other status or
# any other output is a failure. Every step's frame is written (to
# /dev/null), so that every step draws, as the program does.
#
#   cmake -DTOOL=.../chromaweave-render -DKEY=Windowwidth -DWORK=dir
#         [-DBASE="Windowed = 0|..."] [-DSTEPS=2000] [-DTIMEOUT=120] -P torture.cmake
#
# settings.ini holds the key's line first, then BASE and a 16-pixel window:
# the first occurrence of a key counts, so the tested line wins when the key
# is Windowwidth itself, and otherwise the small window keeps each run cheap.
foreach(var TOOL KEY WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "torture.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT DEFINED STEPS)
  set(STEPS 2000)
endif()
if(NOT DEFINED TIMEOUT)
  set(TIMEOUT 120)
endif()
if(NOT DEFINED BASE)
  set(BASE "")
endif()

# Sanitizer findings get statuses of their own, so none can pass for the
# display failure's status 1.
set(ENV{ASAN_OPTIONS} "exitcode=86:detect_leaks=1:abort_on_error=0")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1:exitcode=87")

# The values, by index: CMake lists cannot hold an empty element reliably.
set(value_0 "0")
set(value_1 "-1")
set(value_2 "1")
set(value_3 "255")
set(value_4 "256")
set(value_5 "2147483647")
set(value_6 "-2147483648")
set(value_7 "99999999999")
set(value_8 "1e40")
set(value_9 "-1e40")
set(value_10 "")
set(value_11 "not a number")

set(display_failure "Error: Can't initialize display.\n")
set(failures "")
set(report "")
set(lines "")
# BASE: lines separated by "|"; @VALUE@ in them stands for the tested value.
string(REPLACE "|" "\r\n" base_lines "${BASE}")
if(NOT base_lines STREQUAL "")
  string(APPEND base_lines "\r\n")
endif()

foreach(i RANGE 11)
  set(value "${value_${i}}")
  set(dir "${WORK}/${KEY}/${i}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  # StoreUserDataLocally = 0 makes a folder in the per-user root: keep it in
  # the run's folder, not in the home of whoever runs the tests.
  set(ENV{XDG_CONFIG_HOME} "${dir}/config")
  string(REPLACE "@VALUE@" "${value}" extra "${base_lines}")
  file(WRITE "${dir}/settings.ini" "${KEY} = ${value}\r\n${extra}Windowwidth = 16\r\n")
  execute_process(
    COMMAND "${TOOL}" --quiet --seed ${i} --steps ${STEPS} --desktop 16x9 --trace trace.jsonl
      --every 1 --y4m /dev/null --jobs 1
    WORKING_DIRECTORY "${dir}"
    TIMEOUT ${TIMEOUT}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(label "${KEY} = '${value}'")
  # Findings may hold semicolons, which would split the list below.
  string(REPLACE ";" "," out "${out}")
  string(REPLACE ";" "," err "${err}")

  set(verdict "")
  if(status STREQUAL "0")
    # All the steps ran: the trace's last line is the last step's.
    file(SIZE "${dir}/trace.jsonl" size)
    set(offset 0)
    if(size GREATER 4000)
      math(EXPR offset "${size} - 4000")
    endif()
    file(READ "${dir}/trace.jsonl" tail OFFSET ${offset})
    if(NOT err STREQUAL "" OR NOT out STREQUAL "")
      set(verdict "ran, but wrote: ${out}${err}")
    elseif(NOT tail MATCHES "\\{\"step\":${STEPS},[^\n]*\n$")
      set(verdict "ended with status 0 before step ${STEPS}")
    else()
      set(outcome "ran ${STEPS} steps")
    endif()
  elseif(status STREQUAL "1")
    if(err STREQUAL display_failure AND out STREQUAL "")
      set(outcome "display failure, status 1")
    else()
      set(verdict "status 1 without the display failure alone: ${out}${err}")
    endif()
  else()
    set(verdict "status '${status}': ${out}${err}")
  endif()

  if(verdict STREQUAL "")
    list(APPEND report "  ${label}: ${outcome}")
    file(REMOVE_RECURSE "${dir}")
  else()
    list(APPEND failures "${label}: ${verdict} (settings and trace kept in ${dir})")
  endif()
endforeach()

string(REPLACE ";" "\n" report "${report}")
if(BASE STREQUAL "")
  message(STATUS "${KEY}:\n${report}")
else()
  string(REPLACE "@VALUE@" "the same" shown "${BASE}")
  string(REPLACE "|" ", " shown "${shown}")
  message(STATUS "${KEY}, with ${shown}:\n${report}")
endif()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "settings torture failed:\n${failures}")
endif()
