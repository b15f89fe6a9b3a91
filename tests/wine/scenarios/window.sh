#!/usr/bin/env bash
# Default settings: a centred 640 by 352 window showing the art; Escape ends
# it with 0, and no preferences.ini is written.
source "$(dirname "$0")/../lib.sh"

start_program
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
expect_art "$win" window
keys_until_exit "$win" Escape
expect_exit 0
[ ! -e "$run/preferences.ini" ] || fail "preferences.ini written without SavePrefsOnExit"
say PASS
