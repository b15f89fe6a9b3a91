#!/usr/bin/env bash
# No display at all: the message goes to standard error, the status is 1.
source "$(dirname "$0")/lib.sh"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$program" \
  >out.txt 2>err.txt || status=$?
[ "$status" = 1 ] || fail "exit status $status, expected 1"
grep -qxF "Error: Can't initialize display." err.txt || fail "no message on standard error"
echo "no display: message on standard error, status 1"
