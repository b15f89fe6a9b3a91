#!/usr/bin/env bash
# The host modes when the host fails them: host_faults.sh PROGRAM TOOLS.
# The host's window destroyed while the art is drawn into it (by the host,
# and with the host's connection killed) ends the program with status 0 and
# one line, within seconds (the test waits until the art is drawn, however
# long a loaded machine takes to start); destroyed before the program has opened it, with
# status 1 and one line, and no message box; SIGTERM at any moment of the start, the atlas's
# and the first images' textures being made, ends it with 0.
source "$(dirname "$0")/lib.sh"

# ends_within SECONDS: sets status to the program's once it has ended by
# itself (not in a subshell: only this shell can wait for the program).
status=
ends_within() {
  for _ in $(seq 1 $(($1 * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $1 s"
  status=0
  wait "$pid" || status=$?
  pid=
}

device_line='chromaweave: drawing with the software renderer (a window another program owns)'

# drawn_within SECONDS: waits until the program says what draws, which it
# does once the host's window is open and the art goes into it.
drawn_within() {
  for _ in $(seq 1 $(($1 * 10))); do
    grep -qxF "$device_line" err.txt 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it drew: $(cat err.txt)"
    sleep 0.1
  done
  fail "the program did not draw within $1 s"
}

# The window goes at a moment of the start (0 s: at once; "drawn": once the
# art is drawn into it, then 0, 0.4 or 1.1 s later), each way: by the host,
# or with the host's connection killed. Once drawn, the end must be the one
# of a window gone while drawn into, however long the start took.
drawing=0 while_drawn=0 before_open=0 before_lookup=0
for how in destroy kill; do
  for when in 0 drawn:0 drawn:0.4 drawn:1.1; do
    coproc HOST { exec "$tools/host_window" 400 300; }
    host_pid=$HOST_PID
    read -r id <&"${HOST[0]}"
    "$program" --window-id "$id" >out.txt 2>err.txt &
    pid=$!
    delay=${when#drawn:}
    if [ "$when" != "$delay" ]; then
      drawn_within 120
      while_drawn=$((while_drawn + 1))
    fi
    sleep "$delay"
    kill -0 "$pid" 2>/dev/null || fail "ended before the host's window went ($how, $when)"
    if [ "$how" = destroy ]; then exec {HOST[1]}>&-; else kill -9 "$host_pid"; fi
    ends_within 10
    wait "$host_pid" 2>/dev/null || true
    [ ! -s out.txt ] || fail "$how at $when: something on standard output"
    # Gone while drawn into: status 0 and the line. Gone before the program
    # looked it up, or between that and opening it (the start can take that
    # long on a loaded machine): status 1 and one line, and no message box,
    # which nobody would answer in a host's window.
    if [ "$status" = 0 ] &&
      [ "$(cat err.txt)" = "$device_line"$'\n'"chromaweave: window $id can no longer be drawn into" ]; then
      drawing=$((drawing + 1))
    elif [ "$when" != "$delay" ]; then
      fail "$how $delay s after the art was drawn: status $status, not the window's loss"
    elif [ "$status" = 1 ] && [ "$(cat err.txt)" = "Error: Can't initialize display." ]; then
      before_open=$((before_open + 1))
    elif [ "$status" = 1 ] && [ "$(cat err.txt)" = "chromaweave: no window $id on this display" ]; then
      before_lookup=$((before_lookup + 1))
    else
      fail "$how at $when: status $status"
    fi
  done
done
[ "$drawing" -ge "$while_drawn" ] || fail "only $drawing of the windows went while the art was drawn into them"


coproc HOST { exec "$tools/host_window" 400 300; }
read -r id <&"${HOST[0]}"
early=0
for delay in 0.02 0.05 0.08 0.1 0.12 0.15 0.2 0.25 0.3 0.4 0.6 0.9; do
  "$program" --window-id "$id" >out.txt 2>err.txt &
  pid=$!
  sleep "$delay"
  kill -TERM "$pid"
  ends_within 10
  if [ "$status" = 143 ] && [ ! -s err.txt ]; then
    # Before the handler was set: the signal's own end, with nothing made yet.
    early=$((early + 1))
    continue
  fi
  [ "$status" = 0 ] || fail "SIGTERM after $delay s: status $status"
  [ "$(cat err.txt)" = "$device_line" ] || fail "SIGTERM after $delay s: more than the device's line"
done
exec {HOST[1]}>&-
echo "host faults: the window destroyed or its host killed at once and 0, 0.4 and 1.1 s after the art was drawn: $drawing while drawn (status 0, one line), $before_open before the open and $before_lookup before the look-up (status 1, one line); SIGTERM at 12 moments of the start: status 0 ($early before the handler: 143, nothing made)"
