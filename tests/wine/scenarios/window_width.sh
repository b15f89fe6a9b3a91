#!/usr/bin/env bash
# Windowwidth 800 gives an 800 by 440 window; left Alt+F4 ends the program
# with 0.
source "$(dirname "$0")/../lib.sh"

settings "Windowwidth = 800"
start_program
win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
read -r x y w h < <(geometry "$win")
say "client area ${w}x$h"
[ "$w" = 800 ] && [ "$h" = 440 ] || fail "client area ${w}x$h, expected 800x440"
keys_until_exit "$win" Alt_L F4
expect_exit 0
say PASS
