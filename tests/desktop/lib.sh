# Shared by the desktop scripts: run the program in a folder of its own on
# the private X server that with-xvfb.sh started, and drive it with xdotool.
set -euo pipefail

program=$1
tools=$2
export LIBGL_ALWAYS_SOFTWARE=1
# Limits are written for a quiet machine and multiplied by how loaded this
# one is now (tests/scripts/time-scale.sh).
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../scripts/time-scale.sh"
scale=$(time_scale)
work=$(mktemp -d "${TMPDIR:-/tmp}/chromaweave-desktop.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  [ -f err.txt ] && sed 's/^/  stderr: /' err.txt >&2
  exit 1
}

# start [VAR=value...]: the program in the background, output in out.txt/err.txt.
start() {
  env "$@" "$program" >out.txt 2>err.txt &
  pid=$!
}

# window_with_size WIDTH HEIGHT: waits for a visible "Chromaweave" window of
# that client size (up to 20 s, scaled) and prints its id.
window_with_size() {
  local id deadline=$((SECONDS + 20 * scale))
  while :; do
    for id in $(xdotool search --onlyvisible --name '^Chromaweave$' 2>/dev/null || true); do
      if [ "$(client_size "$id")" = "$1 $2" ]; then echo "$id"; return 0; fi
    done
    kill -0 "$pid" 2>/dev/null || fail "the program ended while a $1x$2 window was awaited"
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.1
  done
  fail "no visible Chromaweave window of $1x$2 after $((20 * scale)) s"
}

# step_after WINDOW: waits until the program has run a whole step since the
# call: its picture changed three times (a step reads its events, presents
# the picture rendered before, then reads the keyboard and renders; the
# step that presents at the second change read its events after the call,
# the third change ends it). Gives up after 10 s (scaled), or at once when
# the window goes.
step_after() {
  "$tools/window_frames" "$1" 3 $((10 * scale)) >/dev/null 2>&1 || true
}

client_size() {
  xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'
}

# window_tree: the X server's whole window tree, as "xwininfo -root -tree"
# prints it. The tree is read window by window, so a window that goes while
# it is read (a program ending, a box taken down) fails the whole listing
# ("Can't query window tree"); it is read again until a listing completes.
window_tree() {
  local tree
  for _ in $(seq 1 50); do
    tree=$(xwininfo -root -tree 2>/dev/null) && { printf '%s\n' "$tree"; return 0; }
    sleep 0.05
  done
  fail "the X server's window tree could not be read"
}

client_position() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
}

# hold KEY...: presses the keys in order, each held until the program has run
# a whole step with it down, and lets them go in reverse order. The program
# reads the keyboard's state once a step, so a key let go before a step
# read it is never seen, and a step can take long on a loaded machine. The
# steps are watched on the program's window that has the focus, or on
# $hold_window (a test pressing keys elsewhere sets it); keys for another
# window (a message box, which takes them as events) are held for 0.3 s.
hold() {
  local key watch=${hold_window:-$(xdotool getwindowfocus 2>/dev/null || true)}
  [ "$(xdotool getwindowname "$watch" 2>/dev/null || true)" = Chromaweave ] || watch=
  for key in "$@"; do
    xdotool keydown "$key"
    if [ -n "$watch" ]; then step_after "$watch"; else sleep 0.3; fi
  done
  for key in $(printf '%s\n' "$@" | tac); do xdotool keyup "$key"; done
}

# focus WINDOW: gives it the keyboard focus; for the program's own window,
# waits until the program has run a step since (and so has seen the focus
# come), for anything else (a message box, the root) a fifth of a second.
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  if [ "$(xdotool getwindowname "$1" 2>/dev/null || true)" = Chromaweave ]; then
    step_after "$1"
  else
    sleep 0.2
  fi
}

# exits_with CODE [SECONDS]: waits for the program to end with that status
# (up to SECONDS, 10 unless given, scaled).
exits_with() {
  local status=0 deadline=$((SECONDS + ${2:-10} * scale))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid" || status=$?
  pid=
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

gone() {
  for _ in $(seq 1 $((50 * scale))); do
    xwininfo -id "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  fail "window $1 is still there"
}
