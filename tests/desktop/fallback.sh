#!/usr/bin/env bash
# Where GL loads but gives no context (indirect GLX, as over a remote X
# connection, makes X errors that would end the process), the program still
# runs on the software device and draws the same frame. On Mesa's software
# GL the program picks the software device by itself unless
# CHROMAWEAVE_DEVICE=gl asks for OpenGL; CHROMAWEAVE_DEVICE=software always
# has it. PROGRAM is chromaweave-test: each run captures a frame of the same
# seed on the virtual clock and names what drew it.
source "$(dirname "$0")/lib.sh"

# run NAME ENGINE [VAR=value...]: the run must draw with ENGINE.
run() {
  local status=0
  env CHROMAWEAVE_TEST_SEED=20240 CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1 CHROMAWEAVE_TEST_CAPTURE="$1.png" \
    CHROMAWEAVE_TEST_CAPTURE_STEP=60 "${@:3}" "$program" >out.txt 2>err.txt || status=$?
  [ "$status" = 0 ] || fail "$1 run ended with status $status"
  grep -q "($2)" err.txt || fail "the $1 run did not draw with $2"
}
run indirect software LIBGL_ALWAYS_INDIRECT=1 CHROMAWEAVE_DEVICE=gl
run direct OpenGL CHROMAWEAVE_DEVICE=gl
run automatic software
run automatic_unknown software CHROMAWEAVE_DEVICE=GPU
run forced software CHROMAWEAVE_DEVICE=software
result=0
for name in indirect automatic automatic_unknown forced; do
  "$tools/frame_match" "$name.png" direct.png 2 0.99 | sed "s/^/fallback $name: /" || result=1
done
exit $result
