#!/usr/bin/env bash
# The real Direct3D 7 device's frame against the software device's frame of
# the same seed and presentation. The cases are chosen from the art's
# traces (a window shows its n-th rendered frame at presentation n + 1, the
# full screen at n + 4, after its three clearing flips): the logo at nearly
# full strength over three young layers (7, 5); all three blend modes over
# keyed images with the logo fading (13, 201); all three blend modes without
# the logo (4, 301); and the letterboxed full screen at scale 2.5 (10, 154).
# The capture ends the program through its shut-down, so its status is 0.
source "$(dirname "$0")/../lib.sh"

tool=${CW_FIDELITY:?CW_FIDELITY names the cw-wine-fidelity tool}
min=${CW_FIDELITY_MIN_SHARE:-0}
for case in "7 5 window" "13 201 window" "4 301 window" "10 154 fullscreen"; do
  read -r seed present mode <<<"$case"
  if [ "$mode" = fullscreen ]; then settings "Windowed = 0"; else rm -f "$run/settings.ini"; fi
  rm -f "$run/capture.png"
  CHROMAWEAVE_TEST_SEED=$seed CHROMAWEAVE_TEST_CAPTURE=capture.png \
    CHROMAWEAVE_TEST_CAPTURE_STEP=$present CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 start_program test
  wait_exit 180
  [ "$exit_code" = 0 ] || fail "capture run ended with $exit_code"
  [ -s "$run/capture.png" ] || fail "no capture for seed $seed, presentation $present"
  say "seed $seed, presentation $present, $mode:"
  name=$work/fidelity-$seed-$present
  code=0
  (cd "$run" && "$tool" --capture capture.png --seed "$seed" --present "$present" \
    --out "$name" --min-share "$min") || code=$?
  for f in "$name"-*.png; do [ -f "$f" ] && keep "$f"; done
  [ "$code" = 0 ] || fail "frames differ too much for seed $seed, presentation $present"
done
say PASS
