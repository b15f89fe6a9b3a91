#!/usr/bin/env bash
# The clock started just before it wraps: clock.sh PROGRAM TOOLS, PROGRAM
# being chromaweave-test. On the virtual clock, runs started 2 s before 2^31
# and 2^32 ms of uptime capture the same frames as one started at 0 (so the
# steps kept their slots across the wrap, one step and no burst, the logo
# stayed gone and the layers moved as they would have); on the real clock,
# a run started 1 s before 2^32 ms keeps drawing new pictures at its pace.
# The software device keeps the frames exact and the runs quick.
source "$(dirname "$0")/lib.sh"
printf '%s\r\n' "Windowwidth = 320" >settings.ini
export SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1
# Presentations (two steps each, and at most 61 a second of real time on this
# backend): the logo at full strength, fading, and gone (past 8.2 s).
steps=20,150,300

capture() {  # capture NAME [VAR=value...]
  local status=0
  env CHROMAWEAVE_TEST_SEED=4242 CHROMAWEAVE_TEST_CAPTURE="$1.png" \
    CHROMAWEAVE_TEST_CAPTURE_STEP="$steps" "${@:2}" "$program" >out.txt 2>err.txt || status=$?
  [ "$status" = 0 ] || fail "$1 run ended with status $status"
}

capture zero CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1
for start in 2147481648 4294965296; do
  capture "from-$start" CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 CHROMAWEAVE_TEST_CLOCK_START=$start
  for step in ${steps//,/ }; do
    cmp -s "zero-$step.png" "from-$start-$step.png" ||
      fail "started at $start ms, presentation $step differs from the run started at 0"
  done
done
for pair in 20:150 150:300; do
  if cmp -s "zero-${pair%:*}.png" "zero-${pair#*:}.png"; then fail "presentations $pair are the same picture"; fi
done

# The real clock: 150 presentations at 31.25 a second take 4.8 s. A stall at
# the wrap would never end; a burst of steps would end far too soon.
steps=30,90,150
began=$(date +%s%N)
capture real CHROMAWEAVE_TEST_CLOCK_START=4294966296
took=$((($(date +%s%N) - began) / 1000000))
[ "$took" -ge 4300 ] || fail "150 presentations took $took ms: steps came in a burst"
[ "$took" -le 30000 ] || fail "150 presentations took $took ms"
if cmp -s real-30.png real-90.png; then fail "the picture did not move across the wrap"; fi
if cmp -s real-90.png real-150.png; then fail "the picture stopped after the wrap"; fi
echo "clock: virtual starts before 2^31 and 2^32 ms match the start at 0; real start before 2^32 ms: 150 presentations in $took ms"
