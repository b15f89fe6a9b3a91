# The software device's side of the frame comparisons of the Wine and web
# tests (tests/scripts/wine.cmake, web.cmake): a capture against the headless
# platform's frame of the same seed, settings and presentation.
add_executable(cw-wine-fidelity ${PROJECT_SOURCE_DIR}/tests/wine/fidelity/wine_fidelity.cpp)
target_link_libraries(cw-wine-fidelity PRIVATE cw_headless cw_test_hooks chromaweave_core
  cw_warnings)
