#!/usr/bin/env bash
# The clock started just before it wraps (timeGetTime's 2^32 ms, and 2^31
# where a signed count would turn): on the virtual clock, chromaweave-test.exe
# captures the same frames as a start at 0, the logo fading and then gone;
# on the real clock, started 1 s before 2^32 ms, 150 presentations take
# at least their 4.8 s (no burst) and the picture keeps moving.
source "$(dirname "$0")/../lib.sh"

settings "Windowwidth = 320"
for start in 0 2147481648 4294965296; do
  rm -f "$run"/from-"$start"-*.png
  CHROMAWEAVE_TEST_SEED=4242 CHROMAWEAVE_TEST_CAPTURE=from-$start.png \
    CHROMAWEAVE_TEST_CAPTURE_STEP=20,150,300 CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 \
    CHROMAWEAVE_TEST_CLOCK_START=$start start_program test
  wait_exit 120
  [ "$exit_code" = 0 ] || fail "the run started at $start ms ended with $exit_code"
  for present in 20 150 300; do
    [ -s "$run/from-$start-$present.png" ] || fail "no capture $present of the run from $start ms"
    cmp -s "$run/from-0-$present.png" "$run/from-$start-$present.png" ||
      fail "started at $start ms, presentation $present differs from the start at 0"
  done
  say "started at $start ms: presentations 20, 150 and 300 as from 0"
done
if cmp -s "$run/from-0-150.png" "$run/from-0-300.png"; then fail "presentations 150 and 300 are the same"; fi
keep "$run/from-0-300.png"

began=$(date +%s%N)
CHROMAWEAVE_TEST_SEED=4242 CHROMAWEAVE_TEST_CAPTURE=real.png \
  CHROMAWEAVE_TEST_CAPTURE_STEP=30,90,150 CHROMAWEAVE_TEST_CLOCK_START=4294966296 \
  start_program test
wait_exit 120
took=$((($(date +%s%N) - began) / 1000000))
[ "$exit_code" = 0 ] || fail "the real-clock run ended with $exit_code"
say "real clock from 4294966296 ms: 150 presentations and Wine's start in $took ms"
# A lower bound only: a loaded machine makes the run longer, never shorter.
[ "$took" -ge 4300 ] || fail "150 presentations took $took ms: steps came in a burst"
if cmp -s "$run/real-30.png" "$run/real-90.png"; then fail "the picture did not move across the wrap"; fi
if cmp -s "$run/real-90.png" "$run/real-150.png"; then fail "the picture stopped after the wrap"; fi
say PASS
