# Runs one fuzz target for a bounded time from its seeds:
#   cmake -DNAME=... -DFUZZER=... -DSEEDS=... -DDICT=... -DWORK=... -DSECONDS=60 -P run-fuzz.cmake
# Every run starts from the committed seeds alone, so its figures compare
# from one run to the next. A finding fails the test and leaves the input
# that caused it in WORK (crash-*, leak-*, timeout-*).
foreach(var NAME FUZZER SEEDS DICT WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run-fuzz.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK}/corpus)
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 -dict=${DICT} -artifact_prefix=${WORK}/
          ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" done "${out}")
set(rss "")
if(out MATCHES "stat::peak_rss_mb: *([0-9]+)")
  set(rss "peak RSS ${CMAKE_MATCH_1} MB")
endif()
# The last progress line has the final coverage and corpus.
string(REGEX MATCHALL "cov: [0-9]+ ft: [0-9]+ corp: [0-9]+" progress "${out}")
set(coverage "")
if(progress)
  list(GET progress -1 coverage)
endif()
if(NOT status EQUAL 0)
  message("${out}")
  message(FATAL_ERROR "the fuzzer found a fault (status ${status}); its input is in ${WORK}")
endif()
message(STATUS "${NAME} fuzzing: ${done}(s), ${coverage}, ${rss}")
