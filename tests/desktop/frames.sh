#!/usr/bin/env bash
# Frames of the OpenGL device against the software device's for the same
# seed, settings and presentation: frames.sh PROGRAM TOOLS NAME STEPS [SETTINGS...]
# PROGRAM is chromaweave-test; both runs use the virtual clock.
# Mesa's software GL would have the program choose the software device on
# its own; CHROMAWEAVE_DEVICE=gl keeps the OpenGL device. The software device
# runs where no GL library can be loaded, which is how the program falls back
# for real.
source "$(dirname "$0")/lib.sh"
name=$3
steps=$4
shift 4
printf '%s\n' "$@" >settings.ini

capture() {
  local status=0
  env CHROMAWEAVE_TEST_SEED=20240 CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 CHROMAWEAVE_TEST_CAPTURE="$1.png" \
    CHROMAWEAVE_TEST_CAPTURE_STEP="$steps" "${@:2}" "$program" >out.txt 2>err.txt || status=$?
  [ "$status" = 0 ] || fail "$1 run ended with status $status"
}
capture gl CHROMAWEAVE_DEVICE=gl
grep -q '(OpenGL)' err.txt || fail "the GL run did not draw with OpenGL"
capture software SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1
grep -q '(software)' err.txt || fail "the fallback run did not draw with the software device"

IFS=, read -r -a list <<<"$steps"
result=0
for step in "${list[@]}"; do
  suffix=""
  [ "${#list[@]}" -gt 1 ] && suffix="-$step"
  "$tools/frame_match" "software$suffix.png" "gl$suffix.png" 2 0.99 \
    "${CW_FRAME_DIFF_DIR:-$work}/$name-diff-$step.png" | sed "s/^/$name step $step: /" ||
    result=1
done
exit $result
