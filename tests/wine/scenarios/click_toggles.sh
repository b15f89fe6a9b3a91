#!/usr/bin/env bash
# Clicks that switch the display, each one counted: CW_CLICK_TOGGLES single
# clicks (4 unless set) over the window, each held until the program has run
# a step with the button down, and every one of them must switch. (Before
# the release lost to the window a switch destroys was mended, every switch
# after the first took two clicks.)
source "$(dirname "$0")/../lib.sh"

want=${CW_CLICK_TOGGLES:-4}
start_program
win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
for click in $(seq 1 "$want"); do
  if [ $((click % 2)) = 1 ]; then w=$screen_w h=$screen_h; else w=640 h=352; fi
  click_over "$win"
  win=$(find_window Chromaweave 20 "$w" "$h") || fail "click $click did not switch to ${w}x$h"
done
say "$want clicks, $want switches"
keys_until_exit "$win" Escape
expect_exit 0
say PASS
