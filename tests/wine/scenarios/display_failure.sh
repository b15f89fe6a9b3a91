#!/usr/bin/env bash
# A full-screen mode the X server cannot set: "Can't initialize display."
# titled "Error", with no window of the program behind it; confirming it
# ends the process with status 1.
source "$(dirname "$0")/../lib.sh"

settings "Windowed = 0" "Fullscreenwidth = 1024" "Fullscreenheight = 768"
start_program
box=$(find_window Error 60) || fail "no message box titled Error"
read -r x y w h < <(geometry "$box")
say "message box ${w}x$h"
timeout "$(scaled 30)" import -window "$box" "$work/message-box.png" || fail "no screenshot of the box"
keep "$work/message-box.png"
xdotool search --onlyvisible --name '^Chromaweave$' >/dev/null 2>&1 &&
  fail "a Chromaweave window is still shown behind the message box"
focus_box "$box"
xdotool key --window "$box" Return
expect_exit 1
say PASS
