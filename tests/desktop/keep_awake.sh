#!/usr/bin/env bash
# While the program runs the X server's screen saver does not start; as a
# hack in a host's window it lets the saver start (the host is the saver, and
# the display must be able to power down).
source "$(dirname "$0")/lib.sh"

# saver_after_idle ARGS...: the program with ARGS; the saver's state after
# three idle seconds with a one-second timeout.
saver_after_idle() {
  local drawn
  "$program" "$@" >out.txt 2>err.txt &
  pid=$!
  # Idle only once the program draws (in its own window, or in the host's).
  if [ "$#" = 0 ]; then drawn=$(window_with_size 640 352); else drawn=$2; fi
  step_after "$drawn"
  xdotool mousemove 20 20 mousemove 10 10  # idle from here
  sleep 3
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  state=$("$tools/saver_state")
  kill -TERM "$pid"
  exits_with 0
}

"$tools/saver_state" 1
sleep 2.5
[ "$("$tools/saver_state")" = on ] || fail "the X server's saver does not start here"

saver_after_idle
[ "$state" = off ] || fail "the saver started while the program ran"

coproc HOST { "$tools/host_window" 320 200; }
read -r id <&"${HOST[0]}"
saver_after_idle --window-id "$id"
[ "$state" = on ] || fail "the saver was held off by the program as a hack"
exec {HOST[1]}>&-
echo "keep awake: the saver stays off while the program runs, not while it is a hack"
