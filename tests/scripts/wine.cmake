# The Windows preset's programs under Wine on private Xvfb servers:
# chromaweave.exe for the window, its size, the art on screen, Escape and
# Alt+F4, the switch to the full screen and back, the display failure's
# message box and the preferences file; chromaweave.scr for the screen
# saver, its preview in cw-preview-parent.exe's window, its switches and its
# settings dialog; chromaweave-test.exe (the same program with the test
# switches) for the real Direct3D device's frames against the software
# device's; the NSIS installer (packaging/windows) for what it installs and
# registers, its shortcut and its uninstaller, also while the program runs.
# They come from the Windows build named by
# CW_WINDOWS_BUILD_DIR, which the linux and sanitize presets set to the
# windows preset's folder. Build it first:
#   cmake --preset windows && cmake --build --preset windows
# The tests skip (status 77) only when Wine is not installed.
set(CW_WINDOWS_BUILD_DIR "" CACHE PATH
  "Build folder of the Windows programs the Wine tests run (the windows preset's)")
if(NOT CW_WINDOWS_BUILD_DIR)
  message(STATUS "Wine tests not added: CW_WINDOWS_BUILD_DIR names no Windows build")
  return()
endif()
set(CW_WINDOWS_EXE ${CW_WINDOWS_BUILD_DIR}/programs/win32/chromaweave.exe)
set(CW_WINDOWS_SCR ${CW_WINDOWS_BUILD_DIR}/programs/win32/chromaweave.scr)
set(CW_WINDOWS_TEST_EXE ${CW_WINDOWS_BUILD_DIR}/tests/hosts/chromaweave-test.exe)
set(CW_PREVIEW_PARENT ${CW_WINDOWS_BUILD_DIR}/tests/hosts/cw-preview-parent.exe)
set(CW_FILES_CHECK ${CW_WINDOWS_BUILD_DIR}/tests/hosts/cw-files-check.exe)
set(CW_HOLD_FILE ${CW_WINDOWS_BUILD_DIR}/tests/hosts/cw-hold-file.exe)
set(CW_WINDOWS_INSTALLER ${CW_WINDOWS_BUILD_DIR}/packages/chromaweave-${PROJECT_VERSION}-setup.exe)
set(CW_FIDELITY_MIN_SHARE "0.99" CACHE STRING
  "Least share of pixels within +-2 per channel between the Direct3D and the software frames")


# What the program reads in an INI file, for the settings dialog's faults.
add_executable(cw-ini-entries ${PROJECT_SOURCE_DIR}/tests/wine/tools/ini_entries.cpp)
target_link_libraries(cw-ini-entries PRIVATE cw_headless chromaweave_core cw_warnings)

# The scenarios wait on the programs' pictures changing (tests/wine/lib.sh).
find_package(X11)
if(NOT X11_FOUND)
  message(STATUS "Wine tests not added: cw-window-frames needs the X11 headers")
  return()
endif()
add_executable(cw-window-frames ${PROJECT_SOURCE_DIR}/tests/wine/tools/window_frames.cpp)
target_link_libraries(cw-window-frames PRIVATE X11::X11 cw_warnings)

set(cw_wine_env
  CW_WINDOWS_EXE=${CW_WINDOWS_EXE}
  CW_WINDOWS_SCR=${CW_WINDOWS_SCR}
  CW_WINDOWS_TEST_EXE=${CW_WINDOWS_TEST_EXE}
  CW_PREVIEW_PARENT=${CW_PREVIEW_PARENT}
  CW_FILES_CHECK=${CW_FILES_CHECK}
  CW_WINDOWS_INSTALLER=${CW_WINDOWS_INSTALLER}
  CW_HOLD_FILE=${CW_HOLD_FILE}
  CW_VERSION=${PROJECT_VERSION}
  CW_WINE_TEMPLATE=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix
  CW_WINE_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/wine-artifacts
  CW_FIDELITY=$<TARGET_FILE:cw-wine-fidelity>
  CW_INI_ENTRIES=$<TARGET_FILE:cw-ini-entries>
  CW_WINDOW_FRAMES=$<TARGET_FILE:cw-window-frames>
  CW_FIDELITY_MIN_SHARE=${CW_FIDELITY_MIN_SHARE})

# One prefix per ctest run (wineboot takes a while); every test works in a
# copy of its own.
set(cw_wine_prefix_script ${PROJECT_SOURCE_DIR}/tests/wine/prefix.sh)
add_test(NAME wine_prefix COMMAND bash ${cw_wine_prefix_script} setup)
add_test(NAME wine_prefix_cleanup COMMAND bash ${cw_wine_prefix_script} cleanup)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP cw_wine_prefix)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP cw_wine_prefix)
set(cw_wine_tests wine_prefix wine_prefix_cleanup)

# Every script in tests/wine/scenarios/ is a test: wine_<its name>.
file(GLOB cw_wine_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/wine/scenarios/*.sh)
foreach(script IN LISTS cw_wine_scenarios)
  get_filename_component(scenario ${script} NAME_WE)
  add_test(NAME wine_${scenario} COMMAND bash ${script})
  set_tests_properties(wine_${scenario} PROPERTIES FIXTURES_REQUIRED cw_wine_prefix)
  list(APPEND cw_wine_tests wine_${scenario})
endforeach()

# One Wine at a time: side by side on a loaded machine, Wine's start-up and
# its input from Xvfb run late enough to miss a test's waits.
set_tests_properties(${cw_wine_tests} PROPERTIES
  ENVIRONMENT "${cw_wine_env}" SKIP_RETURN_CODE 77 LABELS wine TIMEOUT 600
  RESOURCE_LOCK cw_wine)
# The soak runs six minutes (tests/wine/scenarios/soak.sh says why).
set_tests_properties(wine_soak PROPERTIES TIMEOUT 900)
# The installer's scenarios are the Windows half of the package tests.
set_tests_properties(wine_installer wine_installer_again wine_installer_running wine_installer_held
  PROPERTIES LABELS "wine;package")
