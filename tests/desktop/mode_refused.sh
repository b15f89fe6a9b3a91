#!/usr/bin/env bash
# A full-screen size the display has no mode for: the message box titled
# "Error", the same words on standard error, and status 1 once it is confirmed.
# The box neither holds the program nor outlives it: SIGTERM and SIGINT while
# it is up end the program with 1 and take the box down; after SIGKILL no box
# is left on the screen.
source "$(dirname "$0")/lib.sh"

printf 'Windowed = 0\nFullscreenwidth = 1000\nFullscreenheight = 700\n' >settings.ini

# The box's window, once the program shows it, in $box.
find_box() {
  local tree
  box=
  for _ in $(seq 1 $((100 * scale))); do
    # (xdotool's search misses a message box's window; the tree lists it.)
    tree=$(window_tree)
    box=$(awk '/ "Error": / {print $1; exit}' <<<"$tree")
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing the message box"
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box"
}
no_box_left() {
  local tree
  for _ in $(seq 1 $((50 * scale))); do
    tree=$(window_tree)
    grep -qF ' "Error": ' <<<"$tree" || return 0
    sleep 0.1
  done
  fail "the message box stayed on the screen after $1"
}

for signal in TERM INT KILL; do
  start
  find_box
  kill -s "$signal" "$pid"
  if [ "$signal" = KILL ]; then
    exits_with 137 10
  else
    exits_with 1 10
  fi
  no_box_left "SIG$signal"
done

start
find_box
grep -qxF "Error: Can't initialize display." err.txt || fail "no message on standard error"
kill -0 "$pid" || fail "the program did not wait for the message box"
focus "$box"
hold Return
exits_with 1
echo "mode refused: message box and standard error, status 1 after OK"
