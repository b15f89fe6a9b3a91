# Twenty start-and-quit cycles of chromaweave.exe under Wine
# (tests/reliability/wine-cycles.sh), in the Wine tests' own prefix: it needs
# their cw_wine_prefix fixture and their program, so it is added once
# tests/scripts/wine.cmake has run, and only where that added them.
function(cw_add_wine_cycles)
  if(NOT TEST wine_prefix)
    return()
  endif()
  add_test(NAME reliability.wine_start_and_quit
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/reliability/wine-cycles.sh 20)
  set_tests_properties(reliability.wine_start_and_quit PROPERTIES
    ENVIRONMENT "CW_WINDOWS_EXE=${CW_WINDOWS_EXE};CW_WINE_TEMPLATE=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix;CW_WINDOW_FRAMES=$<TARGET_FILE:cw-window-frames>"
    FIXTURES_REQUIRED cw_wine_prefix SKIP_RETURN_CODE 77 LABELS "wine;reliability" TIMEOUT 900
    RESOURCE_LOCK cw_wine)
endfunction()
cmake_language(DEFER CALL cw_add_wine_cycles)
