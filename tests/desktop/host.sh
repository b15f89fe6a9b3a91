#!/usr/bin/env bash
# The host modes, as a screen saver runs its hack: --window-id draws the art
# into a window another program made, at its size, and follows it when it is
# resized; --root draws on the root window; SIGTERM and SIGINT end it with 0;
# a window that does not exist is one line and status 1.
source "$(dirname "$0")/lib.sh"

# expect_art WINDOW NAME [CROP]: the window's picture (or the CROP geometry
# of it) is the art: many colours and not black. The first pictures can come
# late on a loaded machine, so the screenshot is taken again for a while.
expect_art() {
  local colours=0 mean=0
  for _ in $(seq 1 $((20 * scale))); do
    import -window "$1" "$2.png" 2>/dev/null || fail "no screenshot of $1"
    [ -n "${3:-}" ] && /usr/bin/convert "$2.png" -crop "$3" +repage "$2.png"
    colours=$(/usr/bin/convert "$2.png" -format '%k' info:)
    mean=$(/usr/bin/convert "$2.png" -colorspace Gray -format '%[fx:int(mean*1000)]' info:)
    [ "$colours" -ge 64 ] && [ "$mean" -ge 40 ] && return 0
    sleep 1
  done
  fail "$2: $colours colours, mean brightness $mean/1000: not the art"
}

# hosted ARGS...: the program with these arguments, in the background.
hosted() {
  "$program" "$@" >out.txt 2>err.txt &
  pid=$!
}

image_size() { /usr/bin/convert "$1" -format '%w %h' info:; }

# A window id that names no window.
status=0
"$program" --window-id 0x1fffff00 >out.txt 2>err.txt || status=$?
[ "$status" = 1 ] || fail "a missing window ended with $status, expected 1"
[ "$(wc -l <err.txt)" = 1 ] || fail "a missing window said more than one line"
grep -qx 'chromaweave: no window 0x1fffff00 on this display' err.txt || fail "no message for a missing window"

# The host's window: black, 400x300, resized to 560x200 while the art runs.
coproc HOST { "$tools/host_window" 400 300; }
read -r id <&"${HOST[0]}"
hosted --window-id "$id"
expect_art "$id" host-window
[ "$(image_size host-window.png)" = "400 300" ] || fail "the screenshot is $(image_size host-window.png)"
echo "resize 560 200" >&"${HOST[1]}"
read -r _ <&"${HOST[0]}"
# The strip beyond the first size: the picture follows the window.
expect_art "$id" host-resized 140x200+420+0
kill -TERM "$pid"
exits_with 0
grep -qF 'chromaweave: drawing with the software renderer (a window another program owns)' err.txt ||
  fail "the device was not said"
xwininfo -id "$id" | grep -q IsViewable || fail "the host's window went away with the program"
# The same through decimal and the screen saver's own variable.
XSCREENSAVER_WINDOW=$((id)) hosted -root -fps
expect_art "$id" host-variable 140x200+420+0
kill -INT "$pid"
exits_with 0
exec {HOST[1]}>&-

# The root window.
hosted --root
expect_art root root
kill -TERM "$pid"
exits_with 0
echo "host: --window-id draws at the window's size and follows it, XSCREENSAVER_WINDOW, --root; signals end with 0; a missing window with 1"
