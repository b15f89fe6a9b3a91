#!/usr/bin/env bash
# Host windows the program cannot draw into are refused before anything is
# drawn, with one line and status 1: an InputOnly window, a window of an
# 8-bit PseudoColor visual (and the root window of such a screen), a window
# on another screen than the program's. Xlib never has its own say: a lost
# X server is one line and status 1 as well. Run on three screens: 0 at 8
# bits, 1 at 24, 2 at 16.
source "$(dirname "$0")/lib.sh"

display=${DISPLAY%.*}

# refused EXPECTED_LINE ARGS...: the program with ARGS ends at once with 1,
# and standard error is exactly that line (a regular expression).
refused() {
  local line=$1 status=0
  shift
  timeout 20 "$program" "$@" >out.txt 2>err.txt || status=$?
  [ "$status" = 1 ] || fail "$* ended with $status, expected 1"
  [ "$(wc -l <err.txt)" = 1 ] || fail "$* said more than one line"
  grep -qxE "$line" err.txt || fail "$*: not the line expected ($line)"
}

# host SCREEN [input-only]: a 200x150 window on that screen, its id in $id.
host() {
  coproc HOST { DISPLAY=$display.$1 "$tools/host_window" 200 150 ${2:-}; }
  read -r id <&"${HOST[0]}"
}
unhost() { exec {HOST[1]}>&-; wait "$HOST_PID" 2>/dev/null || true; }

pseudo='has a 8-bit PseudoColor visual, and the program draws only in true colour of 15, 16, 24 or 32 bits'
DISPLAY=$display.0 refused "chromaweave: window 0x[0-9a-f]+ $pseudo" --root
host 0
DISPLAY=$display.0 refused "chromaweave: window $id $pseudo" --window-id "$id"
unhost

host 1 input-only
DISPLAY=$display.1 refused "chromaweave: window $id takes input only, no drawing" --window-id "$id"
unhost

host 1
DISPLAY=$display.2 refused "chromaweave: window $id is on screen 1, and the program draws on screen 2" \
  --window-id "$id"
# The same window from its own screen is drawn into, and a 16-bit screen's
# root window too: the refusals are no wider than they must be.
for where in "1 --window-id $id" "2 --root"; do
  set -- $where
  screen=$1
  shift
  DISPLAY=$display.$screen "$program" "$@" >out.txt 2>err.txt &
  pid=$!
  target=$id
  [ "$1" = --root ] && target=root
  colours=0
  for _ in $(seq 1 20); do
    DISPLAY=$display.$screen import -window "$target" shot.png 2>/dev/null || fail "no screenshot on screen $screen"
    colours=$(/usr/bin/convert shot.png -format '%k' info:)
    [ "$colours" -ge 64 ] && break
    kill -0 "$pid" 2>/dev/null || fail "$* on screen $screen ended"
    sleep 0.5
  done
  [ "$colours" -ge 64 ] || fail "$* on screen $screen: $colours colours, not the art"
  kill -TERM "$pid"
  exits_with 0
  [ "$(cat err.txt)" = "chromaweave: drawing with the software renderer (a window another program owns)" ] ||
    fail "$* on screen $screen said more than the device"
done
unhost

# The X server goes while the program draws into a window on it.
xtmp=$(mktemp -d "${TMPDIR:-/tmp}/cw-xvfb-lost.XXXXXX")
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp -noreset 3>"$xtmp/display" >"$xtmp/log" 2>&1 &
xvfb=$!
for _ in $(seq 1 400); do
  [ "$(tail -c1 "$xtmp/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ] && break
  sleep 0.05
done
lost=:$(head -1 "$xtmp/display")
DISPLAY=$lost "$program" --root >out.txt 2>err.txt &
pid=$!
for _ in $(seq 1 100); do
  grep -q 'drawing with' err.txt && break
  kill -0 "$pid" 2>/dev/null || fail "--root on the second server ended early"
  sleep 0.1
done
sleep 0.5
kill -9 "$xvfb"
wait "$xvfb" 2>/dev/null || true
rm -rf "$xtmp"
exits_with 1
[ "$(sed -n 2,\$p err.txt)" = "chromaweave: the connection to the X display was lost" ] ||
  fail "a lost X server was not one line"
echo "host refused: InputOnly, 8-bit PseudoColor (window and root), another screen: one line and 1 each; a lost X server: one line and 1"
