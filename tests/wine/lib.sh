# Sourced by every scenario of tests/wine/scenarios/: the Windows programs
# under Wine on a private X server, driven as a person would (xdotool for
# keys and clicks, xwininfo for window sizes, ImageMagick for screenshots).
# A scenario script is bash, sources this file first and then defines and
# calls its steps; it ends with 0 (passed), 1 (failed) or 77 (Wine is not
# installed). Each runs in a copy of the shared prefix (prefix.sh makes it)
# on an X server of its own.
#
# Environment (tests/scripts/wine.cmake sets it): CW_WINE_TEMPLATE (the
# shared prefix), CW_WINDOWS_EXE (chromaweave.exe), CW_WINDOWS_SCR
# (chromaweave.scr), CW_WINDOWS_TEST_EXE (chromaweave-test.exe, the same
# program with the test switches), CW_PREVIEW_PARENT (cw-preview-parent.exe,
# the window a preview is drawn into), CW_FILES_CHECK (cw-files-check.exe),
# CW_HOLD_FILE (cw-hold-file.exe), CW_WINDOW_FRAMES (cw-window-frames),
# CW_INI_ENTRIES (cw-ini-entries), CW_WINDOWS_INSTALLER and CW_VERSION (the
# NSIS installer), CW_FIDELITY and CW_FIDELITY_MIN_SHARE (cw-wine-fidelity),
# CW_WINE_ARTIFACTS (a folder that keeps screenshots and frame comparisons).
#
# Waits are on conditions (a window shown, a file written, the program's
# picture changing, a process ended), each with a limit written for a quiet
# machine and multiplied by time_scale (tests/scripts/time-scale.sh).
set -euo pipefail

wine_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scenario=$(basename "$0" .sh)
artifacts=${CW_WINE_ARTIFACTS:-}
screen_w=1280
screen_h=1024

export WINEDEBUG=-all
# No prompts for the .NET and HTML engines, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

say() { echo "wine $scenario: $*"; }

fail() {
  say "FAIL: $*"
  if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1; then
    local win
    for win in $(xdotool search --onlyvisible --name '.' 2>/dev/null || true); do
      say "  window $win \"$(xdotool getwindowname "$win" 2>/dev/null)\": $(geometry "$win" 2>/dev/null)"
    done
    if [ -n "${pid:-}" ]; then
      kill -0 "$pid" 2>/dev/null && say "  the program is still running" || say "  the program has ended"
    fi
  fi
  if [ -n "${CW_WORK:-}" ] && [ -s "$CW_WORK/wine.log" ]; then
    say "the end of Wine's output:"
    tail -n 20 "$CW_WORK/wine.log"
  fi
  exit 1
}

source "$wine_tests/../scripts/time-scale.sh"

# --- outside the X server: the prefix copy and the server ---------------------

if [ -z "${CW_WORK:-}" ]; then
  if ! command -v wine >/dev/null 2>&1; then
    say "SKIP: wine is not installed (tools/install-deps.sh installs it)"
    exit 77
  fi
  for tool in Xvfb xdotool xwininfo import wineserver wineboot; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: run tools/install-deps.sh"
  done
  [ -x /usr/bin/convert ] || fail "ImageMagick's convert is missing: run tools/install-deps.sh"
  for exe in "${CW_WINDOWS_EXE:?CW_WINDOWS_EXE names chromaweave.exe}" \
    "${CW_WINDOWS_SCR:?CW_WINDOWS_SCR names chromaweave.scr}" \
    "${CW_WINDOWS_TEST_EXE:?CW_WINDOWS_TEST_EXE names chromaweave-test.exe}" \
    "${CW_PREVIEW_PARENT:?CW_PREVIEW_PARENT names cw-preview-parent.exe}" \
    "${CW_WINDOW_FRAMES:?CW_WINDOW_FRAMES names cw-window-frames}"; do
    [ -f "$exe" ] || fail "no $exe: build it first (cmake --preset windows && cmake --build --preset windows)"
  done
  template=${CW_WINE_TEMPLATE:?CW_WINE_TEMPLATE names the shared Wine prefix}
  [ -f "$template/system.reg" ] || bash "$wine_tests/prefix.sh" setup
  work=$(mktemp -d "${TMPDIR:-/tmp}/cw-wine-$scenario.XXXXXX")
  outer_cleanup() {
    WINEPREFIX=$work/prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
  }
  trap outer_cleanup EXIT
  cp -a "$template" "$work/prefix"
  mkdir -p "$work/run"
  scale=$(time_scale)
  status=0
  WINEPREFIX=$work/prefix CW_WORK=$work CW_TIME_SCALE=$scale \
    "$wine_tests/../scripts/with-xvfb.sh" "${screen_w}x${screen_h}" bash "$0" "$@" || status=$?
  exit $status
fi

# --- inside the private X server ------------------------------------------------

work=$CW_WORK
run=$work/run
scale=${CW_TIME_SCALE:-1}
pid=
# A scenario that fails half-way leaves no program behind; a file it made
# immutable is made ordinary again, so the run's folder can go.
immutable=
trap 'if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$immutable" ]; then chattr -i "$immutable" 2>/dev/null || true; fi' EXIT

# scaled SECONDS: a limit written for a quiet machine, for this one now.
scaled() { echo $(($1 * scale)); }

# wait_until SECONDS COMMAND...: runs COMMAND every quarter of a second until
# it succeeds (0) or SECONDS (scaled) pass (1).
wait_until() {
  local deadline=$((SECONDS + $(scaled "$1")))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.25
  done
}

keep() {  # keep a file for whoever looks at the run afterwards
  if [ -n "$artifacts" ]; then
    mkdir -p "$artifacts"
    cp "$1" "$artifacts/$(basename "$1")"
  fi
}

# Starts the program from a copy of the file in the current run folder, the
# way a user would start the one file: chromaweave.exe, with "test" first
# chromaweave-test.exe, with "scr" first chromaweave.scr. The words after
# that are its command line.
start_program() {
  local exe=$CW_WINDOWS_EXE
  case ${1:-} in
    test) exe=$CW_WINDOWS_TEST_EXE && shift ;;
    scr) exe=$CW_WINDOWS_SCR && shift ;;
  esac
  local name
  name=$(basename "$exe")
  cp "$exe" "$run/$name"
  (cd "$run" && exec wine "$name" "$@" >"$work/wine.log" 2>&1) &
  pid=$!
}

running() { kill -0 "$pid" 2>/dev/null; }

# "X Y W H" of a window's client area on the screen.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Sets found to the first visible window titled exactly $1 (an extended
# regular expression) whose client area is $2 by $3 when given; succeeds
# when there is one, and fails at once when the program has ended.
found=
look_for_window() {
  local win x y w h
  found=
  for win in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
    [ "$win" != "${skip_window:-}" ] || continue
    if [ -n "${2:-}" ]; then
      read -r x y w h < <(geometry "$win" 2>/dev/null) || continue
      [ "$w" = "$2" ] && [ "$h" = "$3" ] || continue
    fi
    found=$win
    return 0
  done
  return 1
}
window_or_end() { look_for_window "$@" || ! running; }

# find_window TITLE SECONDS [W H]: prints the id of the visible window titled
# TITLE (of that client size when given), waiting up to SECONDS (scaled) or
# until the program ends.
find_window() {
  local title=$1 limit=$2
  shift 2
  wait_until "$limit" window_or_end "$title" "$@" || return 1
  [ -n "$found" ] && echo "$found"
}

# find_other_window TITLE SECONDS OTHER: as find_window, a window other than
# OTHER (a message box over a window of the same title).
find_other_window() { skip_window=$3 find_window "$1" "$2"; }

# frames WINDOW CHANGES [SECONDS]: waits until the window's picture has
# changed CHANGES times. Fails when the window goes or SECONDS (30 unless
# given, scaled) pass first.
frames() {
  "$CW_WINDOW_FRAMES" "$1" "$2" "$(scaled "${3:-30}")"
}

# step_after WINDOW: waits until the program has run a whole step after
# whatever the test just did. A step reads the window's messages (where Wine
# turns the X server's events into the program's input), presents the
# picture rendered before, then reads the keyboard and mouse and renders: the
# step that presents at the second change read its messages after the call,
# and the third change ends it.
step_after() {
  frames "$1" 3
}

# focus WINDOW: gives the window the keyboard focus, as clicking into it
# would, and waits until the program has run a whole step in front: Wine
# makes the window the foreground one as the program reads its messages,
# and the program acquires DirectInput's keyboard in the step that finds it
# in front.
focus() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until 10 focused "$1" || fail "window $1 did not get the keyboard focus"
  step_after "$1" || fail "the program ran no step after window $1 got the focus"
}
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# hold_keys WINDOW KEY...: presses the keys in order (left Alt first when it
# is one of them) into the focused window, each held until the program has
# run a whole step with it down (the program reads the keyboard's state once
# a step), then lets them go. A key the program ends on (Escape, Alt+F4)
# ends the wait as the window goes. The keys go through the X server's test
# keyboard to the focused window, and are let go the same way: a key sent to
# a window that is gone would stay down, and the next program would find it
# held.
hold_keys() {
  local win=$1 key
  shift
  for key in "$@"; do
    xdotool keydown "$key"
    step_after "$win" || true
  done
  for key in "$@"; do xdotool keyup "$key"; done
}

# press WINDOW KEY...: focus, then hold_keys.
press() {
  focus "$1"
  hold_keys "$@"
}

# keys_until_exit WINDOW KEY...: presses the keys once and waits for the
# program to end. One press: with the focus taken only after the program ran
# a step in front (so DirectInput's keyboard is acquired) and each key held
# until a step saw it, no press was lost in the runs on two busy cores, so a
# press that does not end the program is a fault (expect_exit says so).
keys_until_exit() {
  press "$@"
  wait_until 10 ended || true
}
ended() { ! running; }

# Waits up to $1 s (scaled) for the program to end; sets exit_code to its
# status, or to "timeout" after stopping it. (Not in a subshell: only this
# shell can wait for the program.)
exit_code=
wait_exit() {
  exit_code=0
  if ! wait_until "${1:-30}" ended; then
    kill "$pid" 2>/dev/null || true
    wait_until 5 ended || kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit_code=timeout
    return 0
  fi
  wait "$pid" || exit_code=$?
}

expect_exit() {
  wait_exit "${2:-30}"
  [ "$exit_code" = "$1" ] || fail "exit status $exit_code, expected $1"
  say "exit status $exit_code"
}

# Fails unless the window's picture is the art: many colours, not black. A
# single 16-colour layer at full strength can fill the picture, so "many" is
# more than a handful of blends of 16 colours, but far more than the one of
# a blank window, or the black and grey of the logo alone. The shipped
# programs run on the real clock and their own seed, so no picture of theirs
# can be known exactly (the fidelity scenario compares exact frames of the
# test program); the program's picture is taken once it has presented a few
# times, and again as it changes while the art comes up (the first pictures
# are the logo over black), for up to half a minute (scaled).
expect_art() {
  local win=$1 name=$2 colours mean shots=0 deadline=$((SECONDS + $(scaled 30)))
  frames "$win" 3 || fail "$name: the picture does not change"
  while :; do
    shots=$((shots + 1))
    timeout "$(scaled 30)" import -window "$win" "$work/$name.png" || fail "no screenshot of the window"
    colours=$(/usr/bin/convert "$work/$name.png" -format '%k' info:)
    mean=$(/usr/bin/convert "$work/$name.png" -colorspace Gray -format '%[fx:int(mean*1000)]' info:)
    [ "$colours" -ge 64 ] && [ "$mean" -ge 40 ] && break
    [ "$SECONDS" -lt "$deadline" ] || break
    frames "$win" 10 || break
  done
  keep "$work/$name.png"
  say "$name: $colours colours, mean brightness $mean/1000 (screenshot $shots)"
  [ "$colours" -ge 64 ] || fail "$name shows $colours colours, not the art"
  [ "$mean" -ge 40 ] || fail "$name is nearly black (mean $mean/1000)"
}

# One click of the left button over the window at (100, 100), held until the
# program has run a whole step with it down.
click_over() {
  focus "$1"
  xdotool mousemove --window "$1" 100 100
  xdotool mousedown 1
  step_after "$1" || true
  xdotool mouseup 1
}

settings() {  # settings.ini in the run folder, CR LF lines
  : >"$run/settings.ini"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$run/settings.ini"; done
}

appdata_folder() {
  find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -1
}

# start_preview_parent [KIND]: starts cw-preview-parent.exe (KIND: see
# tests/wine/tools/preview_parent.cpp), its stop file being "stop" in the run
# folder; sets parent_pid and hwnd, its window's handle.
parent_pid=
hwnd=
start_preview_parent() {
  cp "$CW_PREVIEW_PARENT" "$run/"
  rm -f "$work/parent.out" "$run/stop"
  (cd "$run" && exec wine "$(basename "$CW_PREVIEW_PARENT")" stop 120 ${1:-} >"$work/parent.out" \
    2>"$work/parent.log") &
  parent_pid=$!
  wait_until 60 grep -q '^[0-9]' "$work/parent.out" 2>/dev/null || true
  hwnd=$(head -1 "$work/parent.out" | tr -dc '0-9')
  [ -n "$hwnd" ] || fail "the preview's parent gave no window handle"
}

# answer_box TITLE KEY: the message box titled TITLE (an extended regular
# expression) answered with KEY; sets box to its window.
box=
answer_box() {
  box=$(find_window "$1" 60) || fail "no message box titled $1"
  focus_box "$box"
  xdotool key --window "$box" "$2"
}
# A message box draws nothing of its own after it is shown, so there are no
# frames to wait on: it has the focus once X says so.
focus_box() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until 10 focused "$1" || fail "the box $1 did not get the keyboard focus"
}
