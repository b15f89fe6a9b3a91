#!/usr/bin/env bash
# Runs a command against a private X server: with-xvfb.sh WIDTHxHEIGHT cmd...
# Picks a free display number, exports DISPLAY, and always stops the server.
set -euo pipefail
size=$1; shift
for n in $(seq 90 190); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || { display=":$n"; break; }
done
: "${display:?no free X display number}"
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
export DISPLAY=$display
"$@"
