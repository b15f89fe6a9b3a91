#!/usr/bin/env bash
# Where GL loads but gives no context (indirect GLX, as over a remote X
# connection, makes X errors that would end the process), the program still
# runs on the software device and draws the same frame.
source "$(dirname "$0")/lib.sh"

run() {
  local status=0
  env CHROMAWEAVE_TEST_SEED=20240 CHROMAWEAVE_TEST_CAPTURE="$1.png" \
    CHROMAWEAVE_TEST_CAPTURE_STEP=60 "${@:2}" "$program" >out.txt 2>err.txt || status=$?
  [ "$status" = 0 ] || fail "$1 run ended with status $status"
}
run indirect LIBGL_ALWAYS_INDIRECT=1
grep -q '(software)' err.txt || fail "the run without a GL context did not use the software device"
run direct
grep -q '(OpenGL)' err.txt || fail "the direct run did not draw with OpenGL"
"$tools/frame_match" indirect.png direct.png 2 0.99 | sed 's/^/fallback: /'
