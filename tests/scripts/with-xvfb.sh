#!/usr/bin/env bash
# Runs a command against a private X server: with-xvfb.sh WIDTHxHEIGHT cmd...
# A size may name its depth (WIDTHxHEIGHTxDEPTH, else 24) and several screens
# may be given, separated by commas: 320x240x8,320x240 is screen 0 at 8 bits,
# screen 1 at 24.
# The server picks a free display number itself (-displayfd), which holds
# when many tests start servers at the same moment; the server is always
# stopped afterwards.
set -euo pipefail
size=$1
shift
tmp=$(mktemp -d "${TMPDIR:-/tmp}/cw-xvfb.XXXXXX")
screens=()
IFS=, read -ra specs <<<"$size"
for spec in "${specs[@]}"; do
  case $spec in *x*x*) ;; *) spec=${spec}x24 ;; esac
  screens+=(-screen "$((${#screens[@]} / 3))" "$spec")
done
Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp -noreset 3>"$tmp/display" \
  >"$tmp/log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
# The number is written, with a line end, once the server accepts clients.
for _ in $(seq 1 400); do
  grep -q . "$tmp/display" 2>/dev/null && [ "$(tail -c1 "$tmp/display" | od -An -c | tr -d ' ')" = '\n' ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$tmp/log" >&2; exit 1; }
  sleep 0.05
done
number=$(head -1 "$tmp/display")
[ -n "$number" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=:$number
"$@"
