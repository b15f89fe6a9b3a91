#!/usr/bin/env bash
# The program on Wayland: a nested weston on the private Xvfb, the program
# its client. The window draws with its decorations, left Alt+Return
# switches to full screen and back (SDL 2.26 with libdecor crashed on that
# once a window was destroyed), and Escape ends it with 0. Skipped (77)
# without weston.
source "$(dirname "$0")/lib.sh"
command -v weston >/dev/null || { echo "weston is not installed"; exit 77; }

runtime=$(mktemp -d "${TMPDIR:-/tmp}/chromaweave-wayland.XXXXXX")
chmod 700 "$runtime"
weston_pid=
stop_weston() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
  cleanup
}
trap stop_weston EXIT
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 \
  --socket=wayland-cw >weston.log 2>&1 &
weston_pid=$!
for _ in $(seq 1 $((100 * scale))); do [ -S "$runtime/wayland-cw" ] && break; sleep 0.1; done
[ -S "$runtime/wayland-cw" ] || { cat weston.log >&2; fail "weston did not start"; }
tree=$(window_tree)
output=$(awk '/"Weston Compositor/ {print $1; exit}' <<<"$tree")
[ -n "$output" ] || fail "no weston window on the X server"
# The keyboard goes where the pointer is: weston's window. The pointer stays
# put from here on, so that it is the same in every screenshot.
xdotool mousemove --window "$output" 1000 700
sleep 1

# shot NAME: weston's output.
shot() {
  import -window "$output" "$1.png" 2>/dev/null || fail "no screenshot of weston"
}
# changed A B: the size of the area that differs between two screenshots,
# left of the clock at the panel's right end (which moves on). Weston puts
# a window where it likes, the one that leaves the full screen at the top
# left, over the panel.
changed() {
  /usr/bin/convert "$1.png" "$2.png" -compose difference -composite -crop 780x768+0+0 +repage \
    -threshold 1% -trim -format '%w %h\n' info: 2>/dev/null
}
# windowed NAME: a window of 640x352 with a title bar on top stands out
# from the empty desktop.
windowed() {
  local w h
  for _ in $(seq 1 $((50 * scale))); do
    shot "$1"
    read -r w h < <(changed desktop "$1") || true
    [ "$w" -ge 640 ] && [ "$w" -le 700 ] && [ "$h" -ge 372 ] && [ "$h" -le 440 ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended (status: $(wait "$pid"; echo $?))"
    sleep 0.2
  done
  fail "$1: no decorated 640x352 window (the changed area is ${w}x$h)"
}
# fullscreen NAME: the picture fills the output, letterboxed with black bars
# above and below (its 20:11 shape on a 4:3 output); no panel.
fullscreen() {
  local bars mean
  for _ in $(seq 1 $((50 * scale))); do
    shot "$1"
    bars=$(/usr/bin/convert "$1.png" -crop 1024x90+0+0 -format '%[fx:int(maxima*255)]' info:)
    mean=$(/usr/bin/convert "$1.png" -colorspace Gray -format '%[fx:int(mean*1000)]' info:)
    [ "$bars" = 0 ] && [ "$mean" -ge 20 ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended (status: $(wait "$pid"; echo $?))"
    sleep 0.2
  done
  fail "$1: not the full screen (top bar's brightest $bars, mean $mean/1000)"
}

# on_wayland: the program in the background as weston's client.
on_wayland() {
  env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-cw SDL_VIDEODRIVER=wayland \
    "$program" >out.txt 2>err.txt &
  pid=$!
}

shot desktop
on_wayland
windowed window
hold Alt_L Return
fullscreen full
hold Alt_L Return
windowed window-again
hold Alt_L Return
fullscreen full-again
hold Escape
exits_with 0

# Started in full screen, the window it turns into has its decorations too.
printf 'Windowed = 0\n' >settings.ini
on_wayland
fullscreen started-full
hold Alt_L Return
windowed from-full
hold Escape
exits_with 0
echo "wayland: a decorated window, full screen and back twice, from full screen to a window; Escape ends with 0"
