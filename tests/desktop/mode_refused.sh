#!/usr/bin/env bash
# A full-screen size the display has no mode for: the message box titled
# "Error", the same words on standard error, and status 1 once it is confirmed.
source "$(dirname "$0")/lib.sh"

printf 'Windowed = 0\nFullscreenwidth = 1000\nFullscreenheight = 700\n' >settings.ini
start
box=
for _ in $(seq 1 100); do
  # (xdotool's search misses SDL's message box window; the tree lists it.)
  box=$(xwininfo -root -tree | awk '/ "Error": / {print $1; exit}')
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before showing the message box"
  sleep 0.1
done
[ -n "$box" ] || fail "no message box"
grep -qxF "Error: Can't initialize display." err.txt || fail "no message on standard error"
kill -0 "$pid" || fail "the program did not wait for the message box"
focus "$box"
hold Return
exits_with 1
echo "mode refused: message box and standard error, status 1 after OK"
