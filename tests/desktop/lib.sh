# Shared by the desktop scripts: run the program in a folder of its own on
# the private X server that with-xvfb.sh started, and drive it with xdotool.
set -euo pipefail

program=$1
tools=$2
export LIBGL_ALWAYS_SOFTWARE=1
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
# that client size and prints its id.
window_with_size() {
  local id
  for _ in $(seq 1 100); do
    for id in $(xdotool search --onlyvisible --name '^Chromaweave$' 2>/dev/null || true); do
      if [ "$(client_size "$id")" = "$1 $2" ]; then echo "$id"; return 0; fi
    done
    kill -0 "$pid" 2>/dev/null || fail "the program ended while a $1x$2 window was awaited"
    sleep 0.1
  done
  fail "no visible Chromaweave window of $1x$2"
}

client_size() {
  xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'
}

client_position() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
}

# hold KEY...: presses the keys in order, each for a few program steps, and
# lets them go in reverse order. The program reads the keyboard's state once
# a step, so a key must stay down longer than a step to be seen.
hold() {
  local key
  for key in "$@"; do xdotool keydown "$key"; sleep 0.15; done
  sleep 0.15
  for key in $(printf '%s\n' "$@" | tac); do xdotool keyup "$key"; done
  sleep 0.1
}

focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.2; }

# exits_with CODE [SECONDS]: waits for the program to end with that status.
exits_with() {
  local status=0
  for _ in $(seq 1 $((${2:-10} * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid" || status=$?
  pid=
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

gone() {
  for _ in $(seq 1 50); do
    xwininfo -id "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  fail "window $1 is still there"
}
