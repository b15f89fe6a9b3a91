#!/usr/bin/env bash
# The window: title, exact client size, centred; Windowwidth sets the size;
# the close box ends the program with status 0, and so does a close request
# of the full screen (a window manager's Alt+F4).
source "$(dirname "$0")/lib.sh"

read -r screen_w screen_h < <(xdotool getdisplaygeometry)

start
win=$(window_with_size 640 352)
expected="$(((screen_w - 640) / 2)) $(((screen_h - 352) / 2))"
[ "$(client_position "$win")" = "$expected" ] ||
  fail "window at $(client_position "$win"), expected centred at $expected"
"$tools/close_window" "$win"
exits_with 0

printf 'Windowwidth = 800\n' >settings.ini
start
win=$(window_with_size 800 440)
"$tools/close_window" "$win"
exits_with 0
printf 'Windowed = 0\n' >settings.ini
start
full=$(window_with_size "$screen_w" "$screen_h")
focus "$full"
"$tools/close_window" "$full"
exits_with 0
echo "window: 640x352 centred, 800x440 with Windowwidth 800, close requests end with 0"
