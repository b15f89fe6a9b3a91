#!/usr/bin/env bash
# Runs a command against a private X server: xvfb.sh WIDTHxHEIGHT cmd...
# The server picks its own free display number (-displayfd), so tests that
# run at the same time never share or race for one.
set -euo pipefail
size=$1; shift
tmp=$(mktemp -d "${TMPDIR:-/tmp}/chromaweave-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/display" \
  >"$tmp/log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
number=
for _ in $(seq 1 200); do
  number=$(tr -dc 0-9 <"$tmp/display" 2>/dev/null || true)
  [ -n "$number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$tmp/log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$number" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
