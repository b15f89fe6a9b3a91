#!/usr/bin/env bash
# chromaweave.scr /s: the full screen at the desktop's size with the art; the
# pointer moving a pixel leaves it running, twenty pixels end it with 0, and
# so do a key and a button in runs of their own.
source "$(dirname "$0")/../lib.sh"

for how in pointer key button; do
  # Where the pointer is when the screen saver starts is where it was first
  # seen.
  xdotool mousemove 640 512
  start_program scr /s
  fs=$(find_window Chromaweave 60 "$screen_w" "$screen_h") || fail "no full screen for /s"
  step_after "$fs" || fail "the screen saver ended before the $how"
  case $how in
    pointer)
      expect_art "$fs" screen-saver
      xdotool mousemove 641 512
      step_after "$fs" || fail "a move of one pixel ended the screen saver"
      running || fail "a move of one pixel ended the screen saver"
      say "a move of one pixel leaves it running"
      xdotool mousemove 660 512
      ;;
    key)
      press "$fs" space
      ;;
    button)
      xdotool mousedown 3
      step_after "$fs" || true
      xdotool mouseup 3
      ;;
  esac
  expect_exit 0 20
  say "ended by the $how"
done
say PASS
