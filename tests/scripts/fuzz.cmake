# The libFuzzer target for settings.ini (tests/fuzz), built with clang as a
# project of its own and run for a minute by the sanitize build's tests; the
# target carries its own address and undefined-behaviour sanitizers, so one
# build tree is enough.
if(CW_SANITIZE AND NOT WIN32)
  find_program(CW_CLANGXX NAMES clang++ clang++-14)
  if(NOT CW_CLANGXX)
    message(WARNING "no clang++: the settings.ini fuzz test is left out (tools/install-deps.sh installs it)")
  else()
    include(ExternalProject)
    set(CW_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
    ExternalProject_Add(cw_settings_fuzz
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz
      BINARY_DIR ${CW_FUZZ_DIR}
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CW_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                 -DCW_WERROR=${CW_WERROR}
      BUILD_ALWAYS ON  # its sources live in the main tree; ninja decides what is stale
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${CW_FUZZ_DIR}/settings_fuzz)
    set(CW_FUZZ_SECONDS 60 CACHE STRING "How long the settings.ini fuzz test runs")
    add_test(NAME fuzz.settings_ini
      COMMAND ${CMAKE_COMMAND} -DFUZZER=${CW_FUZZ_DIR}/settings_fuzz
              -DSEEDS=${PROJECT_SOURCE_DIR}/tests/fuzz/corpus
              -DDICT=${PROJECT_SOURCE_DIR}/tests/fuzz/settings.dict
              -DWORK=${CW_FUZZ_DIR}/run -DSECONDS=${CW_FUZZ_SECONDS}
              -P ${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzz.cmake)
    set_tests_properties(fuzz.settings_ini PROPERTIES LABELS "fuzz;reliability"
      TIMEOUT 600)
  endif()
endif()
