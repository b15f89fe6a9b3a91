#!/usr/bin/env bash
# Escape and left Alt+F4 end the program with status 0; keys pressed while
# another window has the keyboard are not the program's.
source "$(dirname "$0")/lib.sh"

start
win=$(window_with_size 640 352)
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
focus "$root"
# Held until the program has run a step with it down, and one more after.
hold_window=$win hold Escape
step_after "$win"
kill -0 "$pid" 2>/dev/null || fail "Escape without the keyboard focus ended the program"
focus "$win"
hold Escape
exits_with 0

start
win=$(window_with_size 640 352)
focus "$win"
hold Alt_L F4
exits_with 0
echo "keys: Escape and Alt+F4 end with 0, not without the keyboard focus"
