#!/usr/bin/env bash
# A click switches to the full screen at the desktop's size, letterboxed;
# another back to a new centred window; left Alt+Return to the full screen
# again, where Escape ends the program.
source "$(dirname "$0")/../lib.sh"

start_program
win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
click_over "$win"
fs=$(find_window Chromaweave 20 "$screen_w" "$screen_h") || fail "no full-screen window after a click"
say "full screen ${screen_w}x$screen_h"
expect_art "$fs" fullscreen
# 1280 by 1024 taken as 5:4 shows the 20:11 picture from row 160 to 863.
bars=$(/usr/bin/convert "$work/fullscreen.png" -crop "${screen_w}x150+0+0" -format '%[fx:int(maxima*255)]' info:)
[ "$bars" -le 2 ] || fail "the bar above the picture is not black (max $bars)"

click_over "$fs"
win=$(find_window Chromaweave 20 640 352) || fail "no window after a click in the full screen"
read -r x y w h < <(geometry "$win")
say "back to a window, client area ${w}x$h at $x,$y"
[ $((x * 2 + w)) -ge $((screen_w - 4)) ] && [ $((x * 2 + w)) -le $((screen_w + 4)) ] ||
  fail "the new window is not centred: x $x"
expect_art "$win" window-again

press "$win" Alt_L Return
fs=$(find_window Chromaweave 20 "$screen_w" "$screen_h") || fail "no full screen after left Alt+Return"
say "full screen again after left Alt+Return"
keys_until_exit "$fs" Escape
expect_exit 0
say PASS
