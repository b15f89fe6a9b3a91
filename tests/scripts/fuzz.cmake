# The libFuzzer targets (tests/fuzz), built with clang as a project of their
# own and each run for a short while by the sanitize build's tests; the
# targets carry their own address and undefined-behaviour sanitizers, so one
# build tree is enough. Long runs are made by hand (tests/fuzz/CMakeLists.txt).
if(CW_SANITIZE AND NOT WIN32)
  find_program(CW_CLANGXX NAMES clang++ clang++-14)
  if(NOT CW_CLANGXX)
    message(WARNING "no clang++: the fuzz tests are left out (tools/install-deps.sh installs it)")
  else()
    include(ExternalProject)
    set(CW_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
    # target, its seeds and dictionary, and how long CI runs it
    set(cw_fuzz_targets
      "settings_ini settings_fuzz settings 60"
      "png_rows_libdeflate png_rows_libdeflate_fuzz png_rows 20"
      "png_rows_zlib png_rows_zlib_fuzz png_rows 20"
      "query_settings query_settings_fuzz query_settings 20"
      "command_line command_line_fuzz command_line 20"
      "saver_args saver_args_fuzz saver_args 20"
      "render_options render_options_fuzz render_options 20")
    set(cw_fuzz_binaries)
    foreach(entry IN LISTS cw_fuzz_targets)
      separate_arguments(entry)
      list(GET entry 1 binary)
      list(APPEND cw_fuzz_binaries ${CW_FUZZ_DIR}/${binary})
    endforeach()
    ExternalProject_Add(cw_fuzz
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz
      BINARY_DIR ${CW_FUZZ_DIR}
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CW_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                 -DCW_WERROR=${CW_WERROR}
      BUILD_ALWAYS ON  # its sources live in the main tree; ninja decides what is stale
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${cw_fuzz_binaries})
    set(CW_FUZZ_SCALE 1 CACHE STRING "Multiplies how long each fuzz test runs")
    foreach(entry IN LISTS cw_fuzz_targets)
      separate_arguments(entry)
      list(GET entry 0 name)
      list(GET entry 1 binary)
      list(GET entry 2 data)
      list(GET entry 3 seconds)
      math(EXPR seconds "${seconds} * ${CW_FUZZ_SCALE}")
      add_test(NAME fuzz.${name}
        COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DFUZZER=${CW_FUZZ_DIR}/${binary}
                -DSEEDS=${PROJECT_SOURCE_DIR}/tests/fuzz/seeds/${data}
                -DDICT=${PROJECT_SOURCE_DIR}/tests/fuzz/${data}.dict
                -DWORK=${CW_FUZZ_DIR}/run/${name} -DSECONDS=${seconds}
                -P ${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzz.cmake)
      set_tests_properties(fuzz.${name} PROPERTIES LABELS "fuzz;reliability" TIMEOUT 600)
    endforeach()
  endif()
endif()
