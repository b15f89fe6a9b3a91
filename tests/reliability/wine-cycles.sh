#!/usr/bin/env bash
# Start-and-quit cycles of chromaweave.exe under Wine on a private X server:
# each start must bring up the Chromaweave window, each Escape must end the
# process with status 0, and no other window (a Wine error dialog, a crash
# report) may appear at any point.
#
#   wine-cycles.sh [CYCLES]     (default 20, or $CW_WINE_CYCLES)
#
# The Wine prefix is the one the Wine tests make (tests/wine/prefix.sh
# setup, the cw_wine_prefix fixture in CTest); this script works in a copy of
# it. Environment (tests/scripts/reliability-wine.cmake sets it):
# CW_WINDOWS_EXE (chromaweave.exe), CW_WINE_TEMPLATE and CW_WINDOW_FRAMES
# (cw-window-frames), as for those tests.
# Exits 77 (skipped) when Wine is not installed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
exe=${CW_WINDOWS_EXE:?CW_WINDOWS_EXE names chromaweave.exe}
template=${CW_WINE_TEMPLATE:?CW_WINE_TEMPLATE names the Wine prefix}
cycles=${1:-${CW_WINE_CYCLES:-20}}

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

say() { echo "wine-cycles: $*"; }
fail() {
  say "FAIL: $*"
  exit 1
}

if [ "${1:-}" != --inner ]; then
  if ! command -v wine >/dev/null 2>&1; then
    say "SKIP: wine is not installed (tools/install-deps.sh installs it)"
    exit 77
  fi
  for tool in Xvfb xdotool wineserver; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: run tools/install-deps.sh"
  done
  [ -f "$exe" ] || fail "no $exe: build it first (cmake --preset windows && cmake --build --preset windows)"
  if [ ! -f "$template/system.reg" ]; then
    CW_WINE_TEMPLATE=$template bash "$source_dir/tests/wine/prefix.sh" setup
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/cw-wine-cycles.XXXXXX")
  cleanup() {
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
  }
  trap cleanup EXIT
  cp -a "$template" "$work/prefix"
  mkdir -p "$work/run"
  cp "$exe" "$work/run/chromaweave.exe"
  status=0
  WINEPREFIX=$work/prefix CW_WORK=$work CW_CYCLES=$cycles \
    "$source_dir/tests/scripts/with-xvfb.sh" 1024x768 bash "${BASH_SOURCE[0]}" --inner || status=$?
  exit $status
fi

# --- inside the private X server ------------------------------------------------

work=${CW_WORK:?}
cycles=${CW_CYCLES:?}
frames=${CW_WINDOW_FRAMES:?CW_WINDOW_FRAMES names cw-window-frames}
pid=

# Titles of the visible windows, one a line.
visible_windows() {
  local win
  for win in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
    xdotool getwindowname "$win" 2>/dev/null || true
  done
}

# Fails on any visible window that is not the program's own.
no_stray_window() {
  local stray
  stray=$(visible_windows | grep -vx 'Chromaweave' | grep -v '^$' || true)
  [ -z "$stray" ] || fail "cycle $1: a window that is not Chromaweave: $(echo "$stray" | tr '\n' '|')"
}

# Wine's own server and services stay up between the cycles, as the system
# does between two starts of a program on Windows; each cycle is then the
# program's own start and end.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true

started=0
escapes=0
total_ms=0
for cycle in $(seq 1 "$cycles"); do
  t0=$(date +%s%N)
  (cd "$work/run" && exec wine chromaweave.exe >"$work/wine-$cycle.log" 2>&1) &
  pid=$!
  win=
  for _ in $(seq 1 240); do
    win=$(xdotool search --onlyvisible --name '^Chromaweave$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  if [ -z "$win" ]; then
    tail -20 "$work/wine-$cycle.log" || true
    fail "cycle $cycle: no Chromaweave window within 60 s"
  fi
  started=$((started + 1))
  window_ms=$((($(date +%s%N) - t0) / 1000000))
  sleep 1  # a second of art
  no_stray_window "$cycle"

  # Escape, held until the program has run a whole step with it down (three
  # changes of its picture; tests/wine/lib.sh says why), after a step with
  # the focus; once, and the program must end. The key is let go through
  # the X server's test keyboard: let go "into" the window Escape destroyed,
  # it would stay down for the next cycle's program.
  escapes=$((escapes + 1))
  xdotool windowfocus "$win" 2>/dev/null || true
  "$frames" "$win" 3 30 >/dev/null 2>&1 || true
  escape_at=$(date +%s%N)
  xdotool keydown Escape
  "$frames" "$win" 3 30 >/dev/null 2>&1 || true
  xdotool keyup Escape
  ended=
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || { ended=1; break; }
    sleep 0.25
  done
  if [ -z "$ended" ]; then
    kill "$pid" 2>/dev/null || true
    fail "cycle $cycle: still running 30 s after Escape"
  fi
  end_ms=$((($(date +%s%N) - escape_at) / 1000000))
  code=0
  wait "$pid" || code=$?
  pid=
  if [ "$code" != 0 ]; then
    tail -20 "$work/wine-$cycle.log" || true
    fail "cycle $cycle: exit status $code"
  fi
  # A crash report would come up after the process is gone.
  sleep 0.5
  no_stray_window "$cycle"
  [ -z "$(visible_windows | grep -v '^$' || true)" ] || fail "cycle $cycle: a window outlived the program"
  if grep -qiE 'unhandled|exception|backtrace|winedbg' "$work/wine-$cycle.log"; then
    tail -20 "$work/wine-$cycle.log"
    fail "cycle $cycle: Wine reported a fault"
  fi
  t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  total_ms=$((total_ms + ms))
  say "cycle $cycle: window after $window_ms ms, ended $end_ms ms after Escape, status 0 ($ms ms in all)"
done
say "PASS: $started starts and quits, all with status 0 and no other window; $escapes presses of Escape; $((total_ms / cycles)) ms a cycle"
