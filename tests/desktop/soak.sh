#!/usr/bin/env bash
# The program left running in its window: resident memory, open descriptors
# and threads sampled at an interval stay flat after the warm-up
# (tests/scripts/soak-lib.sh says how flat and for how long; a few minutes
# in the suite, an hour by hand with CW_SOAK_MINUTES=60 CW_SOAK_INTERVAL=60).
# The device is the program's own choice (the software device, under Xvfb's
# llvmpipe) unless CHROMAWEAVE_DEVICE says otherwise. The GL objects of the
# OpenGL device live in the driver, out of reach from outside: a texture the
# program failed to delete would show as resident memory.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/../scripts/soak-lib.sh"

start ${CHROMAWEAVE_DEVICE:+CHROMAWEAVE_DEVICE=$CHROMAWEAVE_DEVICE}
window_with_size 640 352 >/dev/null
soak_run "$pid" "desktop${CHROMAWEAVE_DEVICE:+ ($CHROMAWEAVE_DEVICE)}" || fail "the program ended during the soak"
soak_check "desktop" || fail "the program grew"
kill -TERM "$pid"
exits_with 0 30
echo "soak: $(head -1 err.txt)"
