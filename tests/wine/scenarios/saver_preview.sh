#!/usr/bin/env bash
# cw-preview-parent.exe shows a 152 by 112 window as the desktop's settings
# do; chromaweave.scr /p HWND draws the art into it without a window of its
# own, and ends with 0 once that window is destroyed.
source "$(dirname "$0")/../lib.sh"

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
size=$(/usr/bin/convert "$run/preview-capture.png" -format '%wx%h' info:)
colours=$(/usr/bin/convert "$run/preview-capture.png" -format '%k' info:)
say "captured preview: $size, $colours colours"
[ "$size" = 152x112 ] || fail "the preview is drawn at $size, not at the parent's 152x112"
[ "$colours" -ge 64 ] || fail "the captured preview shows $colours colours, not the art"
kill -0 "$parent_pid" 2>/dev/null || fail "the parent ended with the test program"

start_program scr /p "$hwnd"
# The parent is grey until the preview draws into it.
step_after "$win" || fail "/p $hwnd drew nothing into its parent"
running || fail "/p $hwnd ended at once"
xdotool search --onlyvisible --name '^Chromaweave$' >/dev/null 2>&1 &&
  fail "the preview opened a window of its own"
expect_art "$win" preview
touch "$run/stop"
expect_exit 0 30
parent_exit=0
wait "$parent_pid" || parent_exit=$?
[ "$parent_exit" = 0 ] || fail "the preview's parent ended with $parent_exit"
say PASS
