#!/usr/bin/env bash
# The real Direct3D 7 device's frame against the software device's frame of
# the same seed and presentation. The cases are chosen from the art's
# traces (a window shows its n-th rendered frame at presentation n + 1, the
# full screen at n + 4, after its three clearing flips): the logo at nearly
# full strength over three young layers (7, 5); all three blend modes over
# keyed images with the logo fading (13, 201); all three blend modes without
# the logo (4, 301); and the letterboxed full screen at scale 2.5 (10, 154).
# Then pictures that shrink the art, whose layers show 320 texels across
# (the minifying filter over keyed images): seed 1's three keyed layers in
# all three blend modes (601) in windows 152, 200, 256 and 320 wide (320:
# about one texel a pixel), and in the screen saver's preview, /p in a
# 152x112 window. The capture ends the program through its shut-down, so
# its status is 0.
source "$(dirname "$0")/../lib.sh"

tool=${CW_FIDELITY:?CW_FIDELITY names the cw-wine-fidelity tool}
min=${CW_FIDELITY_MIN_SHARE:-0}

# compare SEED PRESENT WHAT [TOOL OPTIONS...]: the capture.png just made
# against the software device's frame.
compare() {
  local seed=$1 present=$2 what=$3 name code=0
  shift 3
  [ -s "$run/capture.png" ] || fail "no capture for seed $seed, presentation $present, $what"
  say "seed $seed, presentation $present, $what:"
  name=$work/fidelity-$seed-$present-${what// /-}
  (cd "$run" && "$tool" --capture capture.png --seed "$seed" --present "$present" \
    --out "$name" --min-share "$min" "$@") || code=$?
  for f in "$name"-*.png; do [ -f "$f" ] && keep "$f"; done
  [ "$code" = 0 ] || fail "frames differ too much for seed $seed, presentation $present, $what"
}

for case in "7 5 window" "13 201 window" "4 301 window" "10 154 fullscreen" \
  "1 601 window 152" "1 601 window 200" "1 601 window 256" "1 601 window 320"; do
  read -r seed present mode width <<<"$case"
  case $mode in
    fullscreen) settings "Windowed = 0" ;;
    window) if [ -n "$width" ]; then settings "Windowwidth = $width"; else rm -f "$run/settings.ini"; fi ;;
  esac
  rm -f "$run/capture.png"
  CHROMAWEAVE_TEST_SEED=$seed CHROMAWEAVE_TEST_CAPTURE=capture.png \
    CHROMAWEAVE_TEST_CAPTURE_STEP=$present CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 start_program test
  wait_exit 180
  [ "$exit_code" = 0 ] || fail "capture run ended with $exit_code"
  compare "$seed" "$present" "$mode${width:+ $width}"
done

rm -f "$run/settings.ini" "$run/capture.png"
start_preview_parent
CHROMAWEAVE_TEST_SEED=1 CHROMAWEAVE_TEST_CAPTURE=capture.png CHROMAWEAVE_TEST_CAPTURE_STEP=601 \
  CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 start_program test /p "$hwnd"
wait_exit 180
[ "$exit_code" = 0 ] || fail "the preview's capture run ended with $exit_code"
touch "$run/stop"
compare 1 601 "preview 152x112" --hosted 152x112
wait "$parent_pid" || true
say PASS
