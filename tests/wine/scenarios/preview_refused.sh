#!/usr/bin/env bash
# chromaweave.scr /p refuses the windows no preview belongs in, saying why on
# the debugger output (Wine's warn+debugstr channel) and ending with 1, and
# draws into a 16000 by 16000 parent at no more than the monitor's size.
source "$(dirname "$0")/../lib.sh"

for kind in desktop message-only; do
  start_preview_parent "$kind"
  WINEDEBUG=-all,warn+debugstr start_program scr /p "$hwnd"
  expect_exit 1 30
  grep -qE "OutputDebugStringA \"chromaweave: /p $hwnd [a-z' ]+: no preview" "$work/wine.log" ||
    fail "/p $hwnd ($kind) did not say why on the debugger output: $(grep -i chromaweave "$work/wine.log" | head -3)"
  xdotool search --onlyvisible --name '^Chromaweave$' >/dev/null 2>&1 &&
    fail "/p $hwnd ($kind) left a window"
  say "/p with a $kind window: $(grep -o 'chromaweave: /p [^"]*' "$work/wine.log" | head -1 | sed 's/\\n$//'), status 1"
  touch "$run/stop"
  wait "$parent_pid" 2>/dev/null || true
done

start_preview_parent huge
CHROMAWEAVE_TEST_CAPTURE=huge-capture.png CHROMAWEAVE_TEST_CAPTURE_STEP=10 \
  start_program test /p "$hwnd"
expect_exit 0 60
[ -s "$run/huge-capture.png" ] || fail "no capture of the preview in the huge window"
size=$(/usr/bin/convert "$run/huge-capture.png" -format '%wx%h' info:)
[ "$size" = "${screen_w}x$screen_h" ] ||
  fail "the preview in a 16000x16000 window is drawn at $size, not at the monitor's ${screen_w}x$screen_h"
say "/p in a 16000x16000 window: drawn at $size"
touch "$run/stop"
wait "$parent_pid" 2>/dev/null || true
say PASS
