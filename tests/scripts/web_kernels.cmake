# The software device's kernel test (tests/soft/kernels_test.cpp) built for
# Node in the web build, with GoogleTest compiled from the sources Debian's
# libgtest-dev ships: the kernels the page draws with (WebAssembly SIMD from
# the SSE2 intrinsics) give the portable kernels' bytes, tested as the native
# ones are. The linux preset runs it (test web_kernels, tests/scripts/web.cmake).
set(CW_GTEST_SOURCES /usr/src/googletest/googletest CACHE PATH
  "GoogleTest's sources, for the web build's kernel test")
if(NOT EXISTS ${CW_GTEST_SOURCES}/src/gtest-all.cc)
  message(STATUS "web kernel test not built: no GoogleTest sources in ${CW_GTEST_SOURCES}")
  return()
endif()
add_library(cw_web_gtest STATIC ${CW_GTEST_SOURCES}/src/gtest-all.cc
  ${CW_GTEST_SOURCES}/src/gtest_main.cc)
target_include_directories(cw_web_gtest SYSTEM PUBLIC ${CW_GTEST_SOURCES}/include
  PRIVATE ${CW_GTEST_SOURCES})
# No threads in a page's build: GoogleTest's own locks are left out.
target_compile_definitions(cw_web_gtest PUBLIC GTEST_HAS_PTHREAD=0)
add_executable(cw_web_kernels_test ${PROJECT_SOURCE_DIR}/tests/soft/kernels_test.cpp)
target_link_libraries(cw_web_kernels_test PRIVATE cw_soft cw_web_gtest cw_warnings)
target_link_options(cw_web_kernels_test PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
  -fwasm-exceptions)
set_target_properties(cw_web_kernels_test PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests OUTPUT_NAME kernels_test SUFFIX .js)
