#!/usr/bin/env bash
# chromaweave.scr /s: the full screen at the desktop's size with the art; the
# pointer moving a pixel leaves it running, twenty pixels end it with 0, and
# so do a key, a button and a turn of the wheel in runs of their own. A mode
# the display refuses falls back to the desktop's own; with no display at
# all it ends with 1 and says so on the debugger's output, never in a box.
source "$(dirname "$0")/../lib.sh"

# A full-screen size the display cannot set (Wine sets only the X screen's
# own) and a refresh rate of its own: the desktop's own mode instead, with
# the art, and no message box, which would wait for an answer nobody gives.
settings "Fullscreenwidth = 1024" "Fullscreenheight = 768" "RefreshRate = 75"
start_program scr /s
fs=$(find_window Chromaweave 60 "$screen_w" "$screen_h") ||
  fail "no full screen at the desktop's size for a mode the display refuses"
expect_art "$fs" screen-saver-fallback
! look_for_window Error || fail "the screen saver showed a message box"
press "$fs" space
expect_exit 0 20
say "a refused mode fell back to the desktop's own"

# Where nothing can fall back (no DirectDraw at all): status 1 at once, one
# line on the debugger's output, and no message box.
rm -f "$run/settings.ini"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;ddraw=" WINEDEBUG=-all,+debugstr start_program scr /s
expect_exit 1 30
grep -q "Chromaweave: Error: Can't initialize display." "$work/wine.log" ||
  fail "no line on the debugger's output: $(tail -5 "$work/wine.log")"
say "without DirectDraw: status 1 and the line on the debugger's output"

# The runs that end by the user's input come last: a run started right after
# one ended by a button showed a picture that did not change under Wine.

for how in pointer key wheel button; do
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
    wheel)
      xdotool click 4
      ;;
  esac
  expect_exit 0 20
  say "ended by the $how"
done
say PASS
