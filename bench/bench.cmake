# The benchmark programs (run by tools/bench.sh, cw_bench_video by hand; never
# by the tests):
#   cw_bench_frame    the software device's art frame against pixman and the
#                     memory floor, per layer, and the worst frame
#   cw_bench_texture  create_texture against zlib's inflate and plain libpng
#   cw_bench_process  chromaweave-render's start-up, exec to first frame
#   cw_bench_keyed_filter  the win32 device's sampling of a shrunk keyed layer
#                     against the software device's own draw and frame
#   cw_bench_video    chromaweave-render's Y'CbCr conversion against drawing
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)

add_executable(cw_bench_frame ${CMAKE_CURRENT_SOURCE_DIR}/frame_bench.cpp)
target_link_libraries(cw_bench_frame PRIVATE cw_headless chromaweave_core PkgConfig::PIXMAN
  benchmark::benchmark cw_warnings)

add_executable(cw_bench_texture ${CMAKE_CURRENT_SOURCE_DIR}/texture_bench.cpp)
target_link_libraries(cw_bench_texture PRIVATE cw_headless chromaweave_core PNG::PNG ZLIB::ZLIB
  benchmark::benchmark cw_warnings)

add_executable(cw_bench_process ${CMAKE_CURRENT_SOURCE_DIR}/process_bench.cpp)
target_link_libraries(cw_bench_process PRIVATE benchmark::benchmark cw_warnings)
target_compile_definitions(cw_bench_process PRIVATE
  CW_RENDER_TOOL="$<TARGET_FILE:chromaweave-render>")
add_dependencies(cw_bench_process chromaweave-render)

# The win32 device's keyed filtering is plain C++ over the software device,
# compiled in on its own, as its test does. A tree from before it has none.
if(EXISTS ${PROJECT_SOURCE_DIR}/platform/win32/keyed_filter.cpp)
  add_executable(cw_bench_keyed_filter ${CMAKE_CURRENT_SOURCE_DIR}/keyed_filter_bench.cpp
    ${PROJECT_SOURCE_DIR}/platform/win32/keyed_filter.cpp)
  target_link_libraries(cw_bench_keyed_filter PRIVATE cw_headless chromaweave_core
    benchmark::benchmark cw_warnings)
  target_include_directories(cw_bench_keyed_filter PRIVATE ${PROJECT_SOURCE_DIR})
endif()

foreach(bench cw_bench_frame cw_bench_texture)
  target_include_directories(${bench} PRIVATE ${PROJECT_SOURCE_DIR})
endforeach()

# cw_bench_video: chromaweave-render's Y'CbCr conversion against drawing the
# same frame (only with a tree that has the tool's pieces as a library).
if(TARGET cw_render_tool)
  add_executable(cw_bench_video ${CMAKE_CURRENT_SOURCE_DIR}/video_bench.cpp)
  target_link_libraries(cw_bench_video PRIVATE cw_render_tool benchmark::benchmark cw_warnings)
  target_include_directories(cw_bench_video PRIVATE ${PROJECT_SOURCE_DIR})
endif()
