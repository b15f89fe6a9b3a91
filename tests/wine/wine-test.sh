#!/usr/bin/env bash
# chromaweave.exe under Wine on a private X server, driven as a person would:
# xdotool for keys and clicks, xwininfo for window sizes, ImageMagick for
# screenshots. The scenarios that need the test switches run
# chromaweave-test.exe, the same program with them; the others run the
# program as it is shipped.
#
#   wine-test.sh setup       makes the shared Wine prefix (wineboot, once per run)
#   wine-test.sh cleanup     removes it
#   wine-test.sh SCENARIO    runs one scenario in a copy of that prefix:
#                            window, window_width, toggle, display_failure,
#                            preferences, fidelity, clock, screen_saver,
#                            saver_preview, saver_switches, saver_settings,
#                            host_faults, click_toggles, installer, installer_again,
#                            installer_running, installer_held
#
# Environment (tests/scripts/wine.cmake sets it): CW_WINE_TEMPLATE (the
# shared prefix), and for the scenarios CW_WINDOWS_EXE (chromaweave.exe),
# CW_WINDOWS_SCR (chromaweave.scr), CW_WINDOWS_TEST_EXE
# (chromaweave-test.exe) and CW_PREVIEW_PARENT (cw-preview-parent.exe, the
# window a preview is drawn into); CW_INI_ENTRIES (the cw-ini-entries tool,
# for host_faults); CW_WINDOWS_INSTALLER (the NSIS installer), CW_VERSION
# and CW_HOLD_FILE (cw-hold-file.exe) for the installer scenarios; CW_FIDELITY (the
# cw-wine-fidelity tool, for the fidelity scenario), CW_WINE_ARTIFACTS (a
# folder that keeps screenshots and frame comparisons), CW_FIDELITY_MIN_SHARE.
# Exits 77 (skipped) when Wine is not installed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
template=${CW_WINE_TEMPLATE:?CW_WINE_TEMPLATE names the shared Wine prefix}
artifacts=${CW_WINE_ARTIFACTS:-}
screen_w=1280
screen_h=1024

export WINEDEBUG=-all
# No prompts for the .NET and HTML engines, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

say() { echo "wine-test: $*"; }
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

if ! command -v wine >/dev/null 2>&1; then
  say "SKIP: wine is not installed (tools/install-deps.sh installs it)"
  exit 77
fi
for tool in Xvfb xdotool xwininfo import convert wineserver wineboot; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: run tools/install-deps.sh"
done

# --- the shared prefix -------------------------------------------------------

make_template() {
  rm -rf "$template"
  mkdir -p "$(dirname "$template")"
  say "making the Wine prefix $template"
  # wineserver -w waits until the prefix is written out, so copies of it
  # are complete.
  WINEPREFIX=$template "$here/../scripts/with-xvfb.sh" 640x480 \
    bash -c 'wineboot -i >/dev/null 2>&1; wineserver -w'
  [ -f "$template/system.reg" ] || fail "wineboot made no prefix"
}

case ${1:-} in
  setup)
    make_template
    exit 0
    ;;
  cleanup)
    rm -rf "$template"
    exit 0
    ;;
  --inner)
    shift
    ;;
  "")
    fail "usage: wine-test.sh setup|cleanup|SCENARIO"
    ;;
  *)
    scenario=$1
    for exe in "${CW_WINDOWS_EXE:?CW_WINDOWS_EXE names chromaweave.exe}" \
      "${CW_WINDOWS_SCR:?CW_WINDOWS_SCR names chromaweave.scr}" \
      "${CW_WINDOWS_TEST_EXE:?CW_WINDOWS_TEST_EXE names chromaweave-test.exe}" \
      "${CW_PREVIEW_PARENT:?CW_PREVIEW_PARENT names cw-preview-parent.exe}"; do
      [ -f "$exe" ] || fail "no $exe: build it first (cmake --preset windows && cmake --build --preset windows)"
    done
    [ -f "$template/system.reg" ] || make_template
    work=$(mktemp -d "${TMPDIR:-/tmp}/cw-wine-$scenario.XXXXXX")
    cleanup() {
      WINEPREFIX=$work/prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
      rm -rf "$work"
    }
    trap cleanup EXIT
    cp -a "$template" "$work/prefix"
    mkdir -p "$work/run"
    status=0
    WINEPREFIX=$work/prefix CW_WORK=$work \
      "$here/../scripts/with-xvfb.sh" "${screen_w}x${screen_h}" \
      bash "${BASH_SOURCE[0]}" --inner "$scenario" || status=$?
    exit $status
    ;;
esac

# --- inside the private X server: helpers ---------------------------------------

scenario=$1
work=${CW_WORK:?}
run=$work/run
pid=
# A scenario that fails half-way leaves no program behind.
# A file made immutable is made ordinary again, so the run's folder can go.
immutable=
trap 'if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$immutable" ]; then chattr -i "$immutable" 2>/dev/null || true; fi' EXIT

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

# Prints the id of the visible window titled exactly $1, waiting up to $2 s;
# with $3, a window other than that one (a message box over a window of the
# same title).
find_window() {
  local title=$1 limit=${2:-60} other=${3:-} win
  for _ in $(seq 1 $((limit * 4))); do
    win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "${other:-none}" | head -1 || true)
    if [ -n "$win" ]; then
      echo "$win"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  return 1
}

# "X Y W H" of a window's client area on the screen.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Waits up to $2 s for a visible window titled $1 whose client area is $3
# by $4; prints its id.
find_window_sized() {
  local title=$1 limit=$2 want_w=$3 want_h=$4 win x y w h
  for _ in $(seq 1 $((limit * 4))); do
    for win in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true); do
      read -r x y w h < <(geometry "$win")
      if [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ]; then
        echo "$win"
        return 0
      fi
    done
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  return 1
}

# The program reads the keyboard state once a step: keys are held long
# enough for a step to see them. Left Alt, when given, goes down first.
hold_keys() {
  local win=$1
  shift
  xdotool windowfocus "$win" 2>/dev/null || true
  sleep 0.3
  for key in "$@"; do
    xdotool keydown --window "$win" "$key" 2>/dev/null || true
    sleep 0.5
  done
  for key in "$@"; do xdotool keyup --window "$win" "$key" 2>/dev/null || true; done
}

# Waits up to $1 s for the program to end; sets exit_code to its status, or
# to "timeout" after stopping it. (Not in a subshell: only this shell can
# wait for the program.)
exit_code=
wait_exit() {
  local limit=${1:-30}
  exit_code=0
  for _ in $(seq 1 $((limit * 4))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    sleep 1
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit_code=timeout
    return 0
  fi
  wait "$pid" || exit_code=$?
}

# Holds the keys until the program ends, a few times over: DirectInput only
# sees a key that goes down after the program has the foreground and has
# acquired the keyboard, which on a loaded machine can lag behind the focus.
keys_until_exit() {
  local win=$1
  shift
  for _ in 1 2 3 4; do
    hold_keys "$win" "$@"
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.25
    done
  done
}

expect_exit() {
  wait_exit "${2:-30}"
  [ "$exit_code" = "$1" ] || fail "exit status $exit_code, expected $1"
  say "exit status $exit_code"
}

# Fails unless the window's picture is the art: many colours, not black. A
# single 16-colour layer at full strength can fill the picture, so "many" is
# more than a handful of blends of 16 colours, but far more than the one of
# a blank window, or the black and grey of the logo alone.
# On a loaded machine (the whole suite runs side by side) the first pictures
# can come late, so the screenshot is taken again for up to half a minute.
expect_art() {
  local win=$1 name=$2 colours mean tries
  for tries in $(seq 1 15); do
    timeout 30 import -window "$win" "$work/$name.png" || fail "no screenshot of the window"
    colours=$(convert "$work/$name.png" -format '%k' info:)
    mean=$(convert "$work/$name.png" -colorspace Gray -format '%[fx:int(mean*1000)]' info:)
    [ "$colours" -ge 64 ] && [ "$mean" -ge 40 ] && break
    sleep 2
  done
  keep "$work/$name.png"
  say "$name: $colours colours, mean brightness $mean/1000 (screenshot $tries)"
  [ "$colours" -ge 64 ] || fail "$name shows $colours colours, not the art"
  [ "$mean" -ge 40 ] || fail "$name is nearly black (mean $mean/1000)"
}

settings() {  # settings.ini in the run folder, CR LF lines
  : >"$run/settings.ini"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$run/settings.ini"; done
}

appdata_folder() {
  find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -1
}

# --- scenarios --------------------------------------------------------------------

# Default settings: a centred 640 by 352 window showing the art; Escape ends it.
scenario_window() {
  start_program
  local win x y w h
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  read -r x y w h < <(geometry "$win")
  say "client area ${w}x$h at $x,$y"
  [ "$w" = 640 ] && [ "$h" = 352 ] || fail "client area ${w}x$h, expected 640x352"
  # Centred: the frame around the client area is as wide left as right, and
  # the caption sits above it.
  [ $((x * 2 + w)) -ge $((screen_w - 4)) ] && [ $((x * 2 + w)) -le $((screen_w + 4)) ] ||
    fail "not centred across: x $x"
  [ "$y" -ge $(((screen_h - h) / 2)) ] && [ "$y" -le $(((screen_h - h) / 2 + 40)) ] ||
    fail "not centred down: y $y"
  sleep 4
  expect_art "$win" window
  keys_until_exit "$win" Escape
  expect_exit 0
  [ ! -e "$run/preferences.ini" ] || fail "preferences.ini written without SavePrefsOnExit"
}

# Windowwidth 800 gives an 800 by 440 window; left Alt+F4 ends the program.
scenario_window_width() {
  settings "Windowwidth = 800"
  start_program
  local win x y w h
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  read -r x y w h < <(geometry "$win")
  say "client area ${w}x$h"
  [ "$w" = 800 ] && [ "$h" = 440 ] || fail "client area ${w}x$h, expected 800x440"
  sleep 1
  keys_until_exit "$win" Alt_L F4
  expect_exit 0
}

# One click of the left button over the window, held for a few of the
# program's steps so that a late step still sees it.
click_over() {
  xdotool windowfocus "$1" 2>/dev/null || true
  sleep 0.3
  xdotool mousemove --window "$1" 100 100
  xdotool mousedown 1
  sleep 0.2
  xdotool mouseup 1
}

# click_until_sized WINDOW W H: clicks the left button over WINDOW until a
# Chromaweave window of W x H appears, and prints its id. Wine on Xvfb now
# and then loses an input event on a loaded machine, so a click may need a
# second (a click's release lost to the window a switch destroys no longer
# costs one: see scenario_click_toggles).
click_until_sized() {
  local target=$1 want_w=$2 want_h=$3 found
  for _ in 1 2 3; do
    click_over "$target"
    found=$(find_window_sized Chromaweave 10 "$want_w" "$want_h") && { echo "$found"; return 0; }
    say "no ${want_w}x$want_h window after a click: clicking again" >&2
  done
  return 1
}

# A click switches to the full screen at the desktop's size, letterboxed;
# another back to a new centred window; left Alt+Return to the full screen
# again, where Escape ends the program.
scenario_toggle() {
  start_program
  local win fs x y w h
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  sleep 1
  fs=$(click_until_sized "$win" "$screen_w" "$screen_h") || fail "no full-screen window after a click"
  say "full screen ${screen_w}x$screen_h"
  sleep 3
  expect_art "$fs" fullscreen
  # 1280 by 1024 taken as 5:4 shows the 20:11 picture from row 160 to 863.
  local bars
  bars=$(convert "$work/fullscreen.png" -crop "${screen_w}x150+0+0" -format '%[fx:int(maxima*255)]' info:)
  [ "$bars" -le 2 ] || fail "the bar above the picture is not black (max $bars)"

  win=$(click_until_sized "$fs" 640 352) || fail "no window after a click in the full screen"
  read -r x y w h < <(geometry "$win")
  say "back to a window, client area ${w}x$h at $x,$y"
  [ $((x * 2 + w)) -ge $((screen_w - 4)) ] && [ $((x * 2 + w)) -le $((screen_w + 4)) ] ||
    fail "the new window is not centred: x $x"
  sleep 2
  expect_art "$win" window-again

  fs=
  for _ in 1 2 3 4; do
    hold_keys "$win" Alt_L Return
    fs=$(find_window_sized Chromaweave 10 "$screen_w" "$screen_h") && break
  done
  [ -n "$fs" ] || fail "no full screen after left Alt+Return"
  say "full screen again after left Alt+Return"
  sleep 2
  keys_until_exit "$fs" Escape
  expect_exit 0
}

# Clicks that switch the display, counted: CW_CLICK_TOGGLES switches (4
# unless set) by single clicks over the window, each held 0.2 s, then up to
# 3 s for the switch. With the release lost to the destroyed window every
# switch after the first took two clicks; one click more than the switches
# is let pass, for the input Wine on Xvfb now and then loses under load.
scenario_click_toggles() {
  local want=${CW_CLICK_TOGGLES:-4} toggles=0 clicks=0 win w h fullscreen=0
  start_program
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  sleep 1
  while [ "$toggles" -lt "$want" ] && [ "$clicks" -lt $((want * 3)) ]; do
    click_over "$(xdotool search --onlyvisible --name '^Chromaweave$' 2>/dev/null | head -1)"
    clicks=$((clicks + 1))
    if [ "$fullscreen" = 0 ]; then w=$screen_w h=$screen_h; else w=640 h=352; fi
    if find_window_sized Chromaweave 3 "$w" "$h" >/dev/null; then
      toggles=$((toggles + 1))
      fullscreen=$((1 - fullscreen))
    fi
  done
  say "$toggles switches by click took $clicks clicks"
  win=$(xdotool search --onlyvisible --name '^Chromaweave$' 2>/dev/null | head -1)
  keys_until_exit "$win" Escape
  expect_exit 0
  [ "$toggles" = "$want" ] && [ "$clicks" -le $((want + 1)) ] ||
    fail "$toggles switches took $clicks clicks"
}

# A full-screen mode the X server cannot set: "Can't initialize display."
# titled "Error"; confirming it ends the process with status 1.
scenario_display_failure() {
  settings "Windowed = 0" "Fullscreenwidth = 1024" "Fullscreenheight = 768"
  start_program
  local box x y w h
  box=$(find_window Error 60) || fail "no message box titled Error"
  read -r x y w h < <(geometry "$box")
  say "message box ${w}x$h"
  timeout 30 import -window "$box" "$work/message-box.png" || fail "no screenshot of the box"
  keep "$work/message-box.png"
  xdotool search --onlyvisible --name '^Chromaweave$' >/dev/null 2>&1 &&
    fail "a Chromaweave window is still shown behind the message box"
  sleep 0.5
  xdotool windowfocus "$box" 2>/dev/null || true
  sleep 0.3
  xdotool key --window "$box" Return
  expect_exit 1
}

# SavePrefsOnExit 1 leaves an empty preferences.ini beside settings.ini;
# StoreUserDataLocally 0 puts it into the Quillmoor folder under APPDATA,
# which start-up creates.
scenario_preferences() {
  local win roaming
  settings "SavePrefsOnExit = 1"
  start_program
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  sleep 1
  keys_until_exit "$win" Escape
  expect_exit 0
  [ -f "$run/preferences.ini" ] || fail "no preferences.ini in the current folder"
  [ ! -s "$run/preferences.ini" ] || fail "preferences.ini is not empty"
  say "empty preferences.ini in the current folder"

  rm -f "$run/preferences.ini"
  settings "StoreUserDataLocally = 0" "SavePrefsOnExit = 1"
  roaming=$(appdata_folder)
  [ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
  start_program
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  [ -d "$roaming/Quillmoor" ] || fail "start-up made no Quillmoor folder in $roaming"
  sleep 1
  keys_until_exit "$win" Escape
  expect_exit 0
  [ -f "$roaming/Quillmoor/preferences.ini" ] || fail "no preferences.ini in Quillmoor"
  [ ! -s "$roaming/Quillmoor/preferences.ini" ] || fail "Quillmoor/preferences.ini is not empty"
  [ ! -e "$run/preferences.ini" ] || fail "preferences.ini written to the current folder too"
  say "empty preferences.ini in $roaming/Quillmoor"
}

# The real Direct3D 7 device's frame against the software device's frame of
# the same seed and presentation. The cases are chosen from the art's
# traces (a window shows its n-th rendered frame at presentation n + 1, the
# full screen at n + 4, after its three clearing flips): the logo at nearly
# full strength over three young layers (7, 5); all three blend modes over
# keyed images with the logo fading (13, 201); all three blend modes without
# the logo (4, 301); and the letterboxed full screen at scale 2.5 (10, 154).
# The capture ends the program through its shut-down, so its status is 0.
scenario_fidelity() {
  local tool=${CW_FIDELITY:?CW_FIDELITY names the cw-wine-fidelity tool}
  local min=${CW_FIDELITY_MIN_SHARE:-0}
  local seed present mode code name
  for case in "7 5 window" "13 201 window" "4 301 window" "10 154 fullscreen"; do
    read -r seed present mode <<<"$case"
    if [ "$mode" = fullscreen ]; then settings "Windowed = 0"; else rm -f "$run/settings.ini"; fi
    rm -f "$run/capture.png"
    CHROMAWEAVE_TEST_SEED=$seed CHROMAWEAVE_TEST_CAPTURE=capture.png \
      CHROMAWEAVE_TEST_CAPTURE_STEP=$present CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 start_program test
    wait_exit 180
    [ "$exit_code" = 0 ] || fail "capture run ended with $exit_code"
    [ -s "$run/capture.png" ] || fail "no capture for seed $seed, presentation $present"
    say "seed $seed, presentation $present, $mode:"
    name=$work/fidelity-$seed-$present
    code=0
    (cd "$run" && "$tool" --capture capture.png --seed "$seed" --present "$present" \
      --out "$name" --min-share "$min") || code=$?
    for f in "$name"-*.png; do [ -f "$f" ] && keep "$f"; done
    [ "$code" = 0 ] || fail "frames differ too much for seed $seed, presentation $present"
  done
}

# The clock started just before it wraps (timeGetTime's 2^32 ms, and 2^31
# where a signed count would turn): on the virtual clock, chromaweave-test.exe
# captures the same frames as a start at 0, the logo fading and then gone;
# on the real clock, started 1 s before 2^32 ms, 150 presentations take
# their 4.8 s (no stall, no burst) and the picture keeps moving.
scenario_clock() {
  local start present took began
  settings "Windowwidth = 320"
  for start in 0 2147481648 4294965296; do
    rm -f "$run"/from-"$start"-*.png
    CHROMAWEAVE_TEST_SEED=4242 CHROMAWEAVE_TEST_CAPTURE=from-$start.png \
      CHROMAWEAVE_TEST_CAPTURE_STEP=20,150,300 CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 \
      CHROMAWEAVE_TEST_CLOCK_START=$start start_program test
    wait_exit 120
    [ "$exit_code" = 0 ] || fail "the run started at $start ms ended with $exit_code"
    for present in 20 150 300; do
      [ -s "$run/from-$start-$present.png" ] || fail "no capture $present of the run from $start ms"
      cmp -s "$run/from-0-$present.png" "$run/from-$start-$present.png" ||
        fail "started at $start ms, presentation $present differs from the start at 0"
    done
    say "started at $start ms: presentations 20, 150 and 300 as from 0"
  done
  if cmp -s "$run/from-0-150.png" "$run/from-0-300.png"; then fail "presentations 150 and 300 are the same"; fi
  keep "$run/from-0-300.png"

  began=$(date +%s%N)
  CHROMAWEAVE_TEST_SEED=4242 CHROMAWEAVE_TEST_CAPTURE=real.png \
    CHROMAWEAVE_TEST_CAPTURE_STEP=30,90,150 CHROMAWEAVE_TEST_CLOCK_START=4294966296 \
    start_program test
  wait_exit 120
  took=$((($(date +%s%N) - began) / 1000000))
  [ "$exit_code" = 0 ] || fail "the real-clock run ended with $exit_code"
  say "real clock from 4294966296 ms: 150 presentations and Wine's start in $took ms"
  [ "$took" -ge 4300 ] || fail "150 presentations took $took ms: steps came in a burst"
  if cmp -s "$run/real-30.png" "$run/real-90.png"; then fail "the picture did not move across the wrap"; fi
  if cmp -s "$run/real-90.png" "$run/real-150.png"; then fail "the picture stopped after the wrap"; fi
}

# --- the screen saver ---------------------------------------------------------------

# chromaweave.scr /s: the full screen at the desktop's size with the art; the
# pointer moving a pixel leaves it running, twenty pixels end it with 0, and
# so do a key and a button in runs of their own.
scenario_screen_saver() {
  local fs how
  for how in pointer key button; do
    # Where the pointer is when the screen saver starts is where it was
    # first seen.
    xdotool mousemove 640 512
    start_program scr /s
    fs=$(find_window_sized Chromaweave 60 "$screen_w" "$screen_h") || fail "no full screen for /s"
    sleep 3
    kill -0 "$pid" 2>/dev/null || fail "the screen saver ended before the $how"
    case $how in
      pointer)
        expect_art "$fs" screen-saver
        xdotool mousemove 641 512
        sleep 3
        kill -0 "$pid" 2>/dev/null || fail "a move of one pixel ended the screen saver"
        say "a move of one pixel leaves it running"
        xdotool mousemove 660 512
        ;;
      key)
        hold_keys "$fs" space
        ;;
      button)
        xdotool mousedown 3
        sleep 0.3
        xdotool mouseup 3
        ;;
    esac
    expect_exit 0 20
    say "ended by the $how"
  done
}

# Starts cw-preview-parent.exe, its stop file being "stop" in the run
# folder; sets parent_pid and hwnd, its window's handle.
start_preview_parent() {  # [KIND]: see cw-preview-parent.exe
  cp "$CW_PREVIEW_PARENT" "$run/"
  rm -f "$work/parent.out" "$run/stop"
  (cd "$run" && exec wine "$(basename "$CW_PREVIEW_PARENT")" stop 120 ${1:-} >"$work/parent.out" \
    2>"$work/parent.log") &
  parent_pid=$!
  for _ in $(seq 1 240); do
    grep -q '^[0-9]' "$work/parent.out" 2>/dev/null && break
    sleep 0.25
  done
  hwnd=$(head -1 "$work/parent.out" | tr -dc '0-9')
  [ -n "$hwnd" ] || fail "the preview's parent gave no window handle"
}

# cw-preview-parent.exe shows a 152 by 112 window as the desktop's settings
# do; chromaweave.scr /p HWND draws the art into it, and ends with 0 once
# that window is destroyed.
scenario_saver_preview() {
  local parent_pid parent_exit hwnd win colours size
  start_preview_parent
  win=$(find_window "Preview parent" 30) || fail "no window titled Preview parent"
  say "parent window $hwnd"
  # The test program's capture of the 30th presentation: the picture is made
  # at the parent's size; the capture then asks for the end.
  CHROMAWEAVE_TEST_CAPTURE=preview-capture.png CHROMAWEAVE_TEST_CAPTURE_STEP=30 \
    start_program test /p "$hwnd"
  expect_exit 0 60
  [ -s "$run/preview-capture.png" ] || fail "no capture of the preview"
  keep "$run/preview-capture.png"
  size=$(convert "$run/preview-capture.png" -format '%wx%h' info:)
  colours=$(convert "$run/preview-capture.png" -format '%k' info:)
  say "captured preview: $size, $colours colours"
  [ "$size" = 152x112 ] || fail "the preview is drawn at $size, not at the parent's 152x112"
  [ "$colours" -ge 64 ] || fail "the captured preview shows $colours colours, not the art"
  kill -0 "$parent_pid" 2>/dev/null || fail "the parent ended with the test program"

  start_program scr /p "$hwnd"
  sleep 4
  kill -0 "$pid" 2>/dev/null || fail "/p $hwnd ended at once"
  xdotool search --onlyvisible --name '^Chromaweave$' >/dev/null 2>&1 &&
    fail "the preview opened a window of its own"
  expect_art "$win" preview
  touch "$run/stop"
  expect_exit 0 30
  parent_exit=0
  wait "$parent_pid" || parent_exit=$?
  [ "$parent_exit" = 0 ] || fail "the preview's parent ended with $parent_exit"
}

# Switches that run nothing: /p without a window ends with 1, at once and
# without a message box (which would wait for an answer); /a with 0; a
# switch it does not know with 2.
scenario_saver_switches() {
  local args want
  for args in "/p 0:1" "/p junk:1" "/p:0:1" "/p:1" "/a:0" "/A 1234:0" "/x:2" "/screen:2"; do
    want=${args##*:}
    args=${args%:*}
    start_program scr $args
    wait_exit 20
    [ "$exit_code" = "$want" ] || fail "chromaweave.scr $args ended with $exit_code, expected $want"
    say "chromaweave.scr $args: $exit_code"
  done
}

# The settings dialog: chromaweave.scr with no switch opens it, and OK makes
# the Quillmoor folder and a settings.ini of the values shown; /c and Cancel
# leave an existing file byte for byte; /c, one step down the picture's
# shapes and OK write the choices into it, keeping its comment, its group
# and the keys the dialog does not set.
scenario_saver_settings() {
  local roaming folder dialog expected
  roaming=$(appdata_folder)
  [ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
  folder=$roaming/Quillmoor
  rm -rf "$folder"

  start_program scr
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog for chromaweave.scr"
  hold_keys "$dialog" Return
  expect_exit 0
  printf '%s\r\n' "Fullscreenwidth = 0" "Fullscreenheight = 0" "InternalAspect = 7" \
    "FrameSkip = 1" "Vsync = 2" >"$work/expected.ini"
  [ -f "$folder/settings.ini" ] || fail "OK wrote no $folder/settings.ini"
  cmp "$work/expected.ini" "$folder/settings.ini" || fail "OK wrote $(cat -A "$folder/settings.ini")"
  say "OK made $folder/settings.ini"

  printf '%s\r\n' ";a comment" "InternalAspect=3" "Vsync = 1" "Windowwidth = 800" "[Other]" \
    "Thing = 5" >"$folder/settings.ini"
  cp "$folder/settings.ini" "$work/before.ini"
  start_program scr /c
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog for /c"
  sleep 0.5
  timeout 30 import -window "$dialog" "$work/settings-dialog.png" && keep "$work/settings-dialog.png"
  hold_keys "$dialog" Escape
  expect_exit 0
  cmp "$work/before.ini" "$folder/settings.ini" || fail "Cancel changed settings.ini"
  say "Cancel left settings.ini as it was"

  start_program scr /c
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog for /c"
  # The shape list has the focus: 16:10 (3) goes to 16:9 (4).
  hold_keys "$dialog" Down
  sleep 0.5
  hold_keys "$dialog" Return
  expect_exit 0
  printf '%s\r\n' "; a comment" "InternalAspect = 4" "Vsync = 1" "Windowwidth = 800" \
    "Fullscreenwidth = 0" "Fullscreenheight = 0" "FrameSkip = 1" "[Other]" "Thing = 5" \
    >"$work/expected.ini"
  cmp "$work/expected.ini" "$folder/settings.ini" || fail "OK wrote $(cat -A "$folder/settings.ini")"
  say "OK wrote the new shape and kept the rest"
}


# --- the installer ---------------------------------------------------------------------

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Chromaweave'
program_files="$WINEPREFIX/drive_c/Program Files/Chromaweave"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
installed_files=("$program_files/chromaweave.exe" "$program_files/LICENSE.txt"
  "$program_files/THIRD-PARTY.txt" "$program_files/README.txt" "$program_files/uninstall.exe"
  "$WINEPREFIX/drive_c/windows/system32/chromaweave.scr" "$start_menu/Chromaweave.lnk")

# Whether a process of this prefix (other prefixes may run the same
# programs) has a command line matching the pattern.
prefix_runs() {
  local p
  for p in $(pgrep -f "$1" || true); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

installer() {  # the installer with the given switches; sets exit_code
  [ -f "${CW_WINDOWS_INSTALLER:-}" ] ||
    fail "no installer ${CW_WINDOWS_INSTALLER:-}: build the windows preset's windows_packages"
  exit_code=0
  (cd "$run" && timeout 120 wine "$CW_WINDOWS_INSTALLER" "$@" >>"$work/wine.log" 2>&1) || exit_code=$?
}

# The files of drive C, but for the temporary folders (where an uninstaller
# runs a copy of itself that the system removes at the next start).
drive_listing() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -print | sort)
}

reg_value() {  # reg_value NAME: the value under the uninstall key, or nothing
  wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
    awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}

expect_installed() {
  local file name want got size least
  [ -n "${CW_VERSION:-}" ] || fail "CW_VERSION names no version"
  for file in "${installed_files[@]}"; do [ -f "$file" ] || fail "not installed: $file"; done
  cmp -s "$CW_WINDOWS_EXE" "$program_files/chromaweave.exe" || fail "chromaweave.exe is not the built one"
  # The readme of this layout, not the zip's.
  tr -d '\r' <"$program_files/README.txt" | grep -qx 'In the Windows.System32 folder:' &&
    ! grep -q 'Right-click it and' "$program_files/README.txt" ||
    fail "the installed README.txt does not tell of the installed layout"
  cmp -s "$CW_WINDOWS_SCR" "$WINEPREFIX/drive_c/windows/system32/chromaweave.scr" ||
    fail "chromaweave.scr is not the built one"
  while IFS='|' read -r name want; do
    got=$(reg_value "$name")
    [ "$got" = "$want" ] || fail "uninstall key: $name is '$got', expected '$want'"
  done <<VALUES
DisplayName|Chromaweave
DisplayVersion|$CW_VERSION
Publisher|Quillmoor
DisplayIcon|C:\\Program Files\\Chromaweave\\chromaweave.exe,0
UninstallString|"C:\\Program Files\\Chromaweave\\uninstall.exe"
QuietUninstallString|"C:\\Program Files\\Chromaweave\\uninstall.exe" /S
VALUES
  # EstimatedSize, in KiB: at least the two programs.
  size=$(($(reg_value EstimatedSize)))
  least=$((($(stat -c %s "$CW_WINDOWS_EXE") + $(stat -c %s "$CW_WINDOWS_SCR")) / 1024))
  [ "$size" -ge "$least" ] || fail "EstimatedSize $size KiB, the programs alone are $least"
  # The shortcut's working folder (a string of its own in the link) is the
  # user's Quillmoor folder, as each user's environment names it, and the
  # installer made it for the user who installs.
  strings -el "$start_menu/Chromaweave.lnk" | grep -qx '%APPDATA%\\Quillmoor' ||
    fail "the shortcut does not start in %APPDATA%\\Quillmoor"
  [ -d "$(appdata_folder)/Quillmoor" ] || fail "the installer made no Quillmoor folder"
}

# The uninstaller as Add/Remove Programs runs QuietUninstallString: it copies
# itself into the temporary folder and returns at once; the copy does the
# work. Waits for the copy to end.
quiet_uninstall() {
  (cd "$run" && wine 'C:\Program Files\Chromaweave\uninstall.exe' /S >>"$work/wine.log" 2>&1) ||
    fail "the uninstaller did not start"
  uninstaller_ends
}

uninstaller_ends() {
  for _ in $(seq 1 240); do
    prefix_runs 'Temp.~nsu.*Un\.exe' || return 0
    sleep 0.25
  done
  fail "the uninstaller's copy is still running after a minute"
}

expect_uninstalled() {
  local file
  for file in "${installed_files[@]}"; do [ ! -e "$file" ] || fail "the uninstaller left $file"; done
  wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its key"
  return 0
}

# A fresh prefix: the installer with /S puts every file and registry value
# where it belongs; the Start menu's shortcut starts the program in the
# user's Quillmoor folder, whose settings.ini it then reads (not one in the
# program's folder), in its window, which Escape ends; the screen saver runs
# from System32,
# where the desktop's settings list screen savers; the uninstaller with /S
# removes everything the installer made and nothing else: a file of the
# user's in the program's folder stays, with the folder.
scenario_installer() {
  local win
  drive_listing >"$work/drive-before.txt"
  installer /S
  [ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
  expect_installed
  say "installed: every file, the uninstall key's values, a shortcut starting in the program's folder"

  # The shortcut starts the program in the Quillmoor folder: its
  # settings.ini is the one read, not one in the program's folder.
  printf 'Windowwidth = 800\r\n' >"$(appdata_folder)/Quillmoor/settings.ini"
  printf 'Windowwidth = 320\r\n' >"$program_files/settings.ini"
  # A link gives start no process to wait for: the program is followed by
  # its command line instead, and its status is the other scenario's.
  (cd "$run" && wine start 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Chromaweave.lnk' \
    >"$work/wine.log" 2>&1) || fail "start could not open the shortcut"
  for _ in $(seq 1 120); do prefix_runs 'Program Files.Chromaweave.chromaweave\.exe' && break; sleep 0.25; done
  prefix_runs 'Program Files.Chromaweave.chromaweave\.exe' || fail "the shortcut started no program"
  (while prefix_runs 'Program Files.Chromaweave.chromaweave\.exe'; do sleep 0.25; done) &
  pid=$!
  win=$(find_window_sized Chromaweave 60 800 440) ||
    { cat "$work/wine.log"; fail "the shortcut opened no 800x440 window (Quillmoor's settings.ini)"; }
  sleep 1
  keys_until_exit "$win" Escape
  wait_exit 30
  [ "$exit_code" = 0 ] || fail "Escape did not end the program started by the shortcut"
  (cd "$run" && wine 'C:\windows\system32\chromaweave.scr' /a >>"$work/wine.log" 2>&1) ||
    fail "the installed screen saver did not run"
  rm "$(appdata_folder)/Quillmoor/settings.ini" "$program_files/settings.ini"
  say "the shortcut's program: the window of Quillmoor's settings.ini, Escape ends it; the screen saver runs from System32"

  echo mine >"$program_files/my notes.txt"
  quiet_uninstall
  expect_uninstalled
  [ "$(cat "$program_files/my notes.txt" 2>/dev/null)" = mine ] || fail "the user's file is gone"
  rm "$program_files/my notes.txt"
  rmdir "$program_files"
  drive_listing >"$work/drive-after.txt"
  diff "$work/drive-before.txt" "$work/drive-after.txt" ||
    fail "drive C differs from before the installer (beyond the user's file)"
  say "uninstalled: every file and the key gone, the user's file kept, nothing else changed"
}

# The installer over itself; the installed program started from its folder
# (as the shortcut does) ends with 0 on Escape; the installer over the
# running program, and the uninstaller while it runs. A running program is reported (a message box, and
# in silent mode the status 2) and nothing is changed or half-removed.
scenario_installer_again() {
  local win
  installer /S
  [ "$exit_code" = 0 ] || fail "the first installer ended with $exit_code"
  installer /S
  [ "$exit_code" = 0 ] || fail "the installer over itself ended with $exit_code"
  expect_installed
  say "installed twice: the same files and values"

  (cd "$program_files" && exec wine chromaweave.exe >"$work/wine.log" 2>&1) &
  pid=$!
  win=$(find_window_sized Chromaweave 60 640 352) || fail "the installed program opened no window"
  installer /S
  [ "$exit_code" = 2 ] || fail "the installer over the running program ended with $exit_code, not 2"
  quiet_uninstall
  kill -0 "$pid" 2>/dev/null || fail "the program ended during the uninstaller"
  expect_installed
  say "while the program runs, the installer ends with 2 and the uninstaller removes nothing"
  # Not silent, the uninstaller says so; Cancel leaves everything.
  (cd "$run" && wine 'C:\Program Files\Chromaweave\uninstall.exe' >>"$work/wine.log" 2>&1) ||
    fail "the uninstaller did not start"
  local box
  box=$(find_window 'Chromaweave .* Uninstall' 60) || fail "the uninstaller showed no message"
  timeout 30 import -window "$box" "$work/uninstall-running.png" && keep "$work/uninstall-running.png"
  # Escape is Cancel; sent again while a box is still up (the first key can
  # come before the box takes input).
  for _ in 1 2 3 4 5; do
    xdotool windowfocus "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key --window "$box" Escape 2>/dev/null || true
    sleep 1
    box=$(find_window 'Chromaweave .* Uninstall' 1) || break
  done
  uninstaller_ends
  kill -0 "$pid" 2>/dev/null || fail "the program ended during the uninstaller"
  expect_installed
  say "not silent, the uninstaller asks to close the program; Cancel leaves everything"

  keys_until_exit "$win" Escape
  expect_exit 0
  quiet_uninstall
  expect_uninstalled
  say "once the program has ended, the uninstaller removes everything"
}

# --- the installer against what stands in its way ---------------------------------

# The state the installer and the uninstaller could change: every file of
# drive C (but the temporary folders) with its size, inode and change time,
# which any write moves on, and the uninstall key's values.
installed_state() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -printf '%p %s %i %C@\n' | sort)
  wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' || true
}

expect_unchanged() {  # expect_unchanged WHAT: the state is the one saved in $work/state-before.txt
  installed_state >"$work/state-after.txt"
  diff "$work/state-before.txt" "$work/state-after.txt" >"$work/state.diff" ||
    { head -20 "$work/state.diff"; fail "$1 changed something"; }
}

# The uninstaller in place (_?=), not as the copy of itself that returns at
# once, so that its status is seen; its switch, if any, comes first. A
# batch file passes the line as it stands: the folder after _?= is not
# quoted. Started in the background (pid); wait_exit gives the status.
start_uninstaller() {
  printf '@"C:\\Program Files\\Chromaweave\\uninstall.exe" %s_?=C:\\Program Files\\Chromaweave\r\n@exit /b %%errorlevel%%\r\n' \
    "${1:+$1 }" >"$run/uninstall.bat"
  (cd "$run" && exec wine cmd /c uninstall.bat >>"$work/wine.log" 2>&1) &
  pid=$!
}

start_installer() {  # the installer with the given switches, in the background (pid)
  (cd "$run" && exec wine "$CW_WINDOWS_INSTALLER" "$@" >>"$work/wine.log" 2>&1) &
  pid=$!
}

press_on() {  # press_on WINDOW KEY...: focuses WINDOW and sends it each key
  local win=$1 key
  shift
  for key in "$@"; do
    xdotool windowfocus "$win" 2>/dev/null || true
    sleep 0.3
    xdotool key --window "$win" "$key" 2>/dev/null || true
    sleep 0.5
  done
}

# return_until WINDOW TITLE [OTHER]: Return on the installer's WINDOW, page
# after page (the default button: I Agree, Install, Uninstall), until a
# window titled TITLE (other than OTHER) shows; prints its id.
return_until() {
  local win=$1 title=$2 other=${3:-} found
  for _ in 1 2 3 4 5 6; do
    press_on "$win" Return
    found=$(find_window "$title" 5 "$other") && { echo "$found"; return 0; }
  done
  return 1
}

expect_refused() {  # expect_refused WHAT: the run ended with 2 and changed nothing
  [ "$exit_code" = 2 ] || fail "$1 ended with $exit_code, not 2"
  expect_unchanged "$1"
}

# Answers a box with Cancel (Escape) and expects the run to end with 2,
# having changed nothing; keeps a screenshot of the box as NAME.png. With
# the installer's window given, that then shows why it stopped (kept as
# NAME-page.png) until its Close.
cancel_box() {
  local box=$1 name=$2 what=$3 page=${4:-}
  timeout 30 import -window "$box" "$work/$name.png" && keep "$work/$name.png"
  for _ in 1 2 3 4 5; do
    press_on "$box" Escape
    sleep 0.5
    xdotool getwindowname "$box" >/dev/null 2>&1 || break
  done
  if [ -n "$page" ]; then
    sleep 1
    timeout 30 import -window "$page" "$work/$name-page.png" && keep "$work/$name-page.png"
    for _ in 1 2 3 4 5; do
      press_on "$page" Return
      sleep 0.5
      kill -0 "$pid" 2>/dev/null || break
    done
  fi
  wait_exit 60
  expect_refused "$what, answered Cancel,"
}

# expect_refusals WHAT WHEN NAME: the installer and the uninstaller, silent
# and with their windows, each refused with nothing changed: silent, status
# 2; with windows, a message (screenshots NAME-installer.png and
# NAME-uninstaller.png), then Cancel and 2. WHEN says when they stop:
# "start", before any page (a running Chromaweave), or "pages", after the
# installer's I Agree and Install and the uninstaller's Uninstall (a file
# in use).
expect_refusals() {
  local what=$1 when=$2 name=$3 tool title win box
  installed_state >"$work/state-before.txt"
  for tool in installer uninstaller; do
    if [ "$tool" = installer ]; then title='Chromaweave .* Setup.*'; else title='Chromaweave .* Uninstall.*'; fi
    "start_$tool" /S
    wait_exit 120
    expect_refused "the silent $tool $what"
    if [ "$tool" = uninstaller ]; then
      quiet_uninstall
      expect_unchanged "the uninstaller as Add/Remove Programs runs it $what"
    fi
    "start_$tool"
    win=
    if [ "$when" = pages ]; then
      win=$(find_window "$title" 60) || fail "the $tool showed no window"
      box=$(return_until "$win" "$title" "$win") || fail "the $tool said nothing $what"
    else
      box=$(find_window "$title" 60) || fail "the $tool said nothing $what"
    fi
    cancel_box "$box" "$name-$tool" "the $tool $what" "$win"
  done
  say "$what: the installer and the uninstaller, silent (status 2) or not (a message; Cancel, 2), changed nothing"
}

# With the screen saver's preview running from System32, as the screen saver
# settings run it (a child window of theirs, in a process of its own):
# neither the installer nor the uninstaller changes anything. Once the
# preview has ended, the uninstaller removes everything.
scenario_installer_running() {
  local parent_pid hwnd saver_pid
  installer /S
  [ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
  start_preview_parent
  find_window "Preview parent" 30 >/dev/null || fail "no window titled Preview parent"
  (cd "$run" && exec wine 'C:\windows\system32\chromaweave.scr' /p "$hwnd" >"$work/saver.log" 2>&1) &
  saver_pid=$!
  for _ in $(seq 1 120); do prefix_runs 'system32.chromaweave\.scr' && break; sleep 0.25; done
  sleep 2
  kill -0 "$saver_pid" 2>/dev/null || fail "the installed preview ended at once"

  expect_refusals "while the preview runs" start preview-running

  kill -0 "$saver_pid" 2>/dev/null || fail "the preview ended during the installers"
  touch "$run/stop"
  wait "$saver_pid" 2>/dev/null || true
  wait "$parent_pid" 2>/dev/null || true
  quiet_uninstall
  expect_uninstalled
  say "once the preview has ended, the uninstaller removes everything"
}

# The screen saver's file held open by another program (cw-hold-file.exe,
# as a virus scanner or viewer may hold it): the installer and the
# uninstaller say which file they cannot change, before changing anything.
# Once it is free, the installer's windows end on the page that says what
# was installed, with "Open the screen saver settings" chosen; choosing
# "Run Chromaweave" too, Finish opens the screen saver settings and starts
# the program as the Start menu does.
scenario_installer_held() {
  local holder_pid win
  : "${CW_HOLD_FILE:?CW_HOLD_FILE names cw-hold-file.exe}"
  installer /S
  [ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
  cp "$CW_HOLD_FILE" "$run/"
  rm -f "$run/stop" "$work/holder.out"
  (cd "$run" && exec wine "$(basename "$CW_HOLD_FILE")" 'C:\windows\system32\chromaweave.scr' stop 200 \
    >"$work/holder.out" 2>>"$work/wine.log") &
  holder_pid=$!
  for _ in $(seq 1 240); do grep -q held "$work/holder.out" 2>/dev/null && break; sleep 0.25; done
  grep -q held "$work/holder.out" || fail "cw-hold-file.exe could not hold chromaweave.scr"

  expect_refusals "with chromaweave.scr held open" pages file-held

  touch "$run/stop"
  wait "$holder_pid" 2>/dev/null || true
  # Wine names the processes each run makes, with their command lines.
  (cd "$run" && WINEDEBUG=-all,+process exec wine "$CW_WINDOWS_INSTALLER" >"$work/process.log" 2>&1) &
  pid=$!
  win=$(find_window 'Chromaweave .* Setup.*' 60) || fail "the installer showed no window"
  win=$(return_until "$win" 'Chromaweave .* Setup: Completed') ||
    fail "the installer did not end on the page that says what was installed"
  sleep 1
  timeout 30 import -window "$win" "$work/installer-finish.png" && keep "$work/installer-finish.png"
  press_on "$win" alt+r
  press_on "$win" Return
  wait_exit 60
  [ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
  grep -q 'CreateProcessInternalW .*control\.exe\\" desk\.cpl,,@screensaver' "$work/process.log" ||
    fail "Finish opened no screen saver settings"
  for _ in $(seq 1 120); do prefix_runs 'Program Files.Chromaweave.chromaweave\.exe' && break; sleep 0.25; done
  (while prefix_runs 'Program Files.Chromaweave.chromaweave\.exe'; do sleep 0.25; done) &
  pid=$!
  win=$(find_window_sized Chromaweave 60 640 352) || fail "Finish with Run Chromaweave started no program"
  keys_until_exit "$win" Escape
  wait_exit 30
  [ "$exit_code" = 0 ] || fail "Escape did not end the program Finish started"
  expect_installed
  say "installed with its windows: Finish opened the screen saver settings and ran Chromaweave"
  quiet_uninstall
  expect_uninstalled
}

# The hosts when what they stand on fails. chromaweave.scr /p loses its
# parent with the parent's process killed outright, at two moments of its
# drawing: it ends with 0 within seconds. The settings dialog meets a
# per-user settings.ini that is read-only, a folder, or 10 MB of random
# bytes: for the first two, OK says it could not save (status 1) and the
# file or folder is as it was; the random bytes are a file it can read and
# write, and they are written back with the dialog's pairs and every entry
# the program reads in them. Each time chromaweave.scr /s then shows the art
# on the settings it can read, and a key ends it.
scenario_host_faults() {
  local parent_pid hwnd delay roaming folder dialog fs
  : "${CW_INI_ENTRIES:?CW_INI_ENTRIES names the cw-ini-entries tool}"
  for delay in 1.5 4; do
    start_preview_parent
    find_window "Preview parent" 30 >/dev/null || fail "no window titled Preview parent"
    start_program scr /p "$hwnd"
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "/p $hwnd ended before its parent"
    sleep "$delay"
    kill -9 "$parent_pid"
    wait "$parent_pid" 2>/dev/null || true
    expect_exit 0 20
    say "/p ended with 0 after its parent's process was killed while it drew"
  done

  roaming=$(appdata_folder)
  [ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
  folder=$roaming/Quillmoor
  for how in read-only folder random; do
    rm -rf "$folder"
    mkdir -p "$folder"
    case $how in
      read-only)
        printf '%s\r\n' "; mine" "InternalAspect = 3" "Windowwidth = 800" >"$folder/settings.ini"
        chmod 444 "$folder/settings.ini"
        # The permission bits do not hold back root; the immutable flag does.
        if [ "$(id -u)" = 0 ]; then
          chattr +i "$folder/settings.ini" || fail "chattr cannot make settings.ini read-only here"
          immutable=$folder/settings.ini
        fi
        ;;
      folder)
        mkdir "$folder/settings.ini"
        echo "mine" >"$folder/settings.ini/keep.txt"
        ;;
      random)
        head -c 10485760 /dev/urandom >"$folder/settings.ini"
        ;;
    esac
    cp -a "$folder" "$work/before"
    start_program scr /c
    dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog with settings.ini $how"
    hold_keys "$dialog" Down
    sleep 0.5
    hold_keys "$dialog" Return
    if [ "$how" = random ]; then
      expect_exit 0 60
      # The file is written back in the INI writer's canonical form: every
      # entry the program reads in it (pairs, groups, comments, in order)
      # is still there, and the dialog's five pairs are among them.
      local keys=Fullscreenwidth,Fullscreenheight,InternalAspect,FrameSkip,Vsync
      "$CW_INI_ENTRIES" "$work/before/settings.ini" --skip "$keys" >"$work/entries-before.txt"
      "$CW_INI_ENTRIES" "$folder/settings.ini" >"$work/entries-after.txt"
      grep -vE '^pair (Fullscreenwidth|Fullscreenheight|InternalAspect|FrameSkip|Vsync) = ' \
        "$work/entries-after.txt" >"$work/entries-kept.txt" || true
      cmp -s "$work/entries-before.txt" "$work/entries-kept.txt" ||
        fail "the random file lost entries of its own"
      grep -q '^pair InternalAspect = ' "$work/entries-after.txt" || fail "the dialog's choice was not written"
      say "settings.ini of random bytes: all $(wc -l <"$work/entries-before.txt") entries kept, the dialog's pairs added ($(stat -c %s "$work/before/settings.ini") bytes became $(stat -c %s "$folder/settings.ini"))"
    else
      local box
      if ! box=$(find_window Error 30); then
        wait_exit 5
        fail "no message that the settings could not be saved ($how; status $exit_code): $(ls -la "$folder"; cat -A "$folder/settings.ini" 2>&1 | head -5)"
      fi
      timeout 30 import -window "$box" "$work/cannot-save-$how.png" && keep "$work/cannot-save-$how.png"
      sleep 0.5
      xdotool windowfocus "$box" 2>/dev/null || true
      sleep 0.3
      xdotool key --window "$box" Return
      expect_exit 1
      diff -r "$work/before" "$folder" >/dev/null || fail "settings.ini $how changed"
      say "settings.ini $how: the dialog said it could not save, and nothing changed"
    fi
    rm -rf "$work/before"
    xdotool mousemove 640 512
    start_program scr /s
    fs=$(find_window_sized Chromaweave 60 "$screen_w" "$screen_h") || fail "no full screen for /s with settings.ini $how"
    sleep 2
    expect_art "$fs" "saver-$how"
    keys_until_exit "$fs" space
    expect_exit 0 20
    if [ -n "$immutable" ]; then chattr -i "$immutable" && immutable=; fi
    chmod -R u+w "$folder"
  done
}

# chromaweave.scr /p refuses the windows no preview belongs in, saying why on
# the debugger output (Wine's warn+debugstr channel) and ending with 1, and
# draws into a 16000 by 16000 parent at no more than the monitor's size.
scenario_preview_refused() {
  local parent_pid hwnd kind size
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
  size=$(convert "$run/huge-capture.png" -format '%wx%h' info:)
  [ "$size" = "${screen_w}x$screen_h" ] ||
    fail "the preview in a 16000x16000 window is drawn at $size, not at the monitor's ${screen_w}x$screen_h"
  say "/p in a 16000x16000 window: drawn at $size"
  touch "$run/stop"
  wait "$parent_pid" 2>/dev/null || true
}

# The dialog with %APPDATA% as given ("-" unset), started through cmd, whose
# status is the dialog's.
start_dialog_with_appdata() {
  local name
  name=$(basename "$CW_WINDOWS_SCR")
  cp "$CW_WINDOWS_SCR" "$run/$name"
  if [ "$1" = - ]; then
    (cd "$run" && exec wine cmd /c "set APPDATA=&& $name /c" >"$work/wine.log" 2>&1) &
  else
    (cd "$run" && exec wine cmd /c "set APPDATA=$1&& $name /c" >"$work/wine.log" 2>&1) &
  fi
  pid=$!
}

# OK in the dialog with nothing changed, where the settings cannot be saved:
# the box says so and the dialog ends with 1, nothing is written. Where the
# system does take the file (a long path Wine accepts), it is there and says
# what the dialog showed. Before, each of these ended with 0 and said nothing.
scenario_saves_refused() {
  local roaming folder how appdata dialog box long
  roaming=$(appdata_folder)
  [ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
  folder=$roaming/Quillmoor
  long=$(printf 'a%.0s' $(seq 1 240))
  for how in read-only missing uncreatable quillmoor-a-file long-path; do
    rm -rf "$folder"
    appdata='C:\users\'"$(basename "$(dirname "$(dirname "$roaming")")")"'\AppData\Roaming'
    case $how in
      read-only)
        chmod 555 "$roaming"
        if [ "$(id -u)" = 0 ]; then
          chattr +i "$roaming" || fail "chattr cannot make the AppData folder read-only here"
          immutable=$roaming
        fi
        ;;
      missing) appdata=- ;;
      uncreatable) appdata='C:\no\such\folder' ;;
      quillmoor-a-file) echo mine >"$folder" ;;
      long-path)
        mkdir -p "$WINEPREFIX/drive_c/$long"
        appdata="C:\\$long"
        ;;
    esac
    start_dialog_with_appdata "$appdata"
    dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog ($how)"
    hold_keys "$dialog" Return
    if box=$(find_window Error 15); then
      sleep 0.5
      xdotool windowfocus "$box" 2>/dev/null || true
      sleep 0.3
      xdotool key --window "$box" Return
      expect_exit 1
      say "$how: the box said the settings cannot be saved, status 1"
    else
      wait_exit 10
      [ "$how" = long-path ] || fail "$how: no message, status $exit_code"
      [ "$exit_code" = 0 ] || fail "$how: no message, status $exit_code"
      grep -q '^InternalAspect = ' "$WINEPREFIX/drive_c/$long/Quillmoor/settings.ini" ||
        fail "$how: status 0 with no settings.ini"
      say "$how: saved where Wine takes the long path, status 0"
    fi
    case $how in
      read-only)
        if [ -n "$immutable" ]; then chattr -i "$immutable" && immutable=; fi
        chmod 755 "$roaming"
        [ ! -e "$folder" ] || fail "read-only: something was made in the AppData folder"
        ;;
      quillmoor-a-file) [ "$(cat "$folder")" = mine ] || fail "the file named Quillmoor changed" ;;
      uncreatable) [ ! -e "$WINEPREFIX/drive_c/no" ] || fail "uncreatable: a folder was made" ;;
    esac
    rm -rf "$folder"
  done
}

# platform/files on Windows, by cw-files-check.exe: reads refuse devices, a
# pipe and folders at once, saves replace a file whole and refuse read-only
# files and folders.
scenario_files() {
  : "${CW_FILES_CHECK:?CW_FILES_CHECK names cw-files-check.exe}"
  cp "$CW_FILES_CHECK" "$run/"
  local status=0
  (cd "$run" && timeout 120 wine "$(basename "$CW_FILES_CHECK")") >"$work/files.txt" 2>"$work/wine.log" ||
    status=$?
  sed 's/^/  /' "$work/files.txt"
  [ "$status" = 0 ] || fail "cw-files-check.exe ended with $status"
}

case $scenario in
  window | window_width | toggle | display_failure | preferences | fidelity | clock | \
    screen_saver | saver_preview | saver_switches | saver_settings | host_faults | click_toggles | \
    preview_refused | saves_refused | files | \
    installer | installer_again | installer_running | installer_held)
    "scenario_$scenario"
    ;;
  *) fail "no scenario $scenario" ;;
esac
say "PASS: $scenario"
