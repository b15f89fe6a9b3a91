# The desktop program under a private Xvfb with Mesa's software GL: the
# window, the keys, the switches between window and full screen and the
# failure paths with chromaweave as it is shipped; the choice of device and
# OpenGL frames against the software device's with chromaweave-test, the
# same program with the test switches (seed, virtual clock, capture). Each
# script runs in a folder of its own.
if(NOT TARGET chromaweave)
  return()
endif()

find_package(X11)
find_program(CW_XVFB Xvfb)
find_program(CW_XDOTOOL xdotool)
find_program(CW_XWININFO xwininfo)
if(NOT X11_FOUND OR NOT CW_XVFB OR NOT CW_XDOTOOL OR NOT CW_XWININFO)
  message(STATUS "desktop tests skipped: they need Xvfb, xdotool, xwininfo and the X11 headers")
  return()
endif()

set(CW_DESKTOP_TESTS ${PROJECT_SOURCE_DIR}/tests/desktop)
set(CW_DESKTOP_TOOLS ${CMAKE_CURRENT_BINARY_DIR}/desktop-tools)

add_executable(desktop_frame_match ${CW_DESKTOP_TESTS}/tools/frame_match.cpp)
target_link_libraries(desktop_frame_match PRIVATE cw_headless cw_warnings)
add_executable(desktop_close_window ${CW_DESKTOP_TESTS}/tools/close_window.cpp)
target_link_libraries(desktop_close_window PRIVATE X11::X11 cw_warnings)
add_executable(desktop_host_window ${CW_DESKTOP_TESTS}/tools/host_window.cpp)
target_link_libraries(desktop_host_window PRIVATE X11::X11 cw_warnings)
# The scripts wait on the program's picture changing (tests/desktop/lib.sh).
add_executable(desktop_window_frames ${PROJECT_SOURCE_DIR}/tests/wine/tools/window_frames.cpp)
target_link_libraries(desktop_window_frames PRIVATE X11::X11 cw_warnings)
set_target_properties(desktop_frame_match desktop_close_window desktop_host_window
  desktop_window_frames PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CW_DESKTOP_TOOLS})
set_target_properties(desktop_window_frames PROPERTIES OUTPUT_NAME window_frames)
set_target_properties(desktop_frame_match PROPERTIES OUTPUT_NAME frame_match)
set_target_properties(desktop_close_window PROPERTIES OUTPUT_NAME close_window)
set_target_properties(desktop_host_window PROPERTIES OUTPUT_NAME host_window)
if(X11_Xss_FOUND)
  add_executable(desktop_saver_state ${CW_DESKTOP_TESTS}/tools/saver_state.cpp)
  target_link_libraries(desktop_saver_state PRIVATE X11::X11 X11::Xss cw_warnings)
  set_target_properties(desktop_saver_state PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CW_DESKTOP_TOOLS} OUTPUT_NAME saver_state)
endif()

# desktop_test(NAME PROGRAM SCRIPT [ARGS...]): SCRIPT PROGRAM TOOLS ARGS on a
# 1280x1024 screen, PROGRAM being the target chromaweave or chromaweave-test.
function(desktop_test name program script)
  add_test(NAME desktop_${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/with-xvfb.sh 1280x1024
      ${CW_DESKTOP_TESTS}/${script} $<TARGET_FILE:${program}> ${CW_DESKTOP_TOOLS} ${ARGN})
  set_tests_properties(desktop_${name} PROPERTIES TIMEOUT 120 LABELS desktop)
endfunction()

desktop_test(window chromaweave window.sh)
desktop_test(keys chromaweave keys.sh)
desktop_test(toggle chromaweave toggle.sh)
desktop_test(mode_refused chromaweave mode_refused.sh)
desktop_test(command_line chromaweave command_line.sh ${PROJECT_VERSION})
# Three minutes of the program left running, held to staying flat
# (tests/scripts/soak-lib.sh; an hour by hand).
desktop_test(soak chromaweave soak.sh)
set_tests_properties(desktop_soak PROPERTIES TIMEOUT 600 LABELS "desktop;reliability")
# Screenshots for these; the nested weston and xscreensaver ones skip (77)
# where those are not installed.
find_program(CW_IMPORT import)
if(CW_IMPORT)
  desktop_test(host chromaweave host.sh)
  desktop_test(host_faults chromaweave host_faults.sh)
  # Three screens of their own: 8-bit PseudoColor, 24-bit and 16-bit true colour.
  add_test(NAME desktop_host_refused
    COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/with-xvfb.sh 320x240x8,320x240x24,320x240x16
      ${CW_DESKTOP_TESTS}/host_refused.sh $<TARGET_FILE:chromaweave> ${CW_DESKTOP_TOOLS})
  set_tests_properties(desktop_host_refused PROPERTIES TIMEOUT 120 LABELS desktop)
  desktop_test(wayland chromaweave wayland.sh)
  desktop_test(xscreensaver chromaweave xscreensaver.sh)
  desktop_test(xscreensaver_options chromaweave xscreensaver_options.sh
    ${PROJECT_SOURCE_DIR}/programs/desktop/chromaweave.xml)
  set_tests_properties(desktop_wayland desktop_xscreensaver PROPERTIES SKIP_RETURN_CODE 77)
else()
  message(STATUS "desktop host tests not added: they need ImageMagick's import")
endif()
if(TARGET desktop_saver_state)
  desktop_test(keep_awake chromaweave keep_awake.sh)
else()
  message(STATUS "desktop keep-awake test not added: it needs the X screen-saver extension's library")
endif()
if(TARGET chromaweave-test)
  desktop_test(fallback chromaweave-test fallback.sh)
  desktop_test(clock chromaweave-test clock.sh)
  desktop_test(frames_window chromaweave-test frames.sh window 60,600,1200)
  desktop_test(frames_small_window chromaweave-test frames.sh small_window 150 "Windowwidth = 300")
  desktop_test(frames_fullscreen chromaweave-test frames.sh fullscreen 40,300 "Windowed = 0")
else()
  message(STATUS "desktop frame tests not added: they need chromaweave-test (CW_BUILD_TEST_PROGRAMS)")
endif()
# No X server at all for this one.
add_test(NAME desktop_no_display
  COMMAND ${CW_DESKTOP_TESTS}/no_display.sh $<TARGET_FILE:chromaweave> ${CW_DESKTOP_TOOLS})
set_tests_properties(desktop_no_display PROPERTIES TIMEOUT 60 LABELS desktop)
