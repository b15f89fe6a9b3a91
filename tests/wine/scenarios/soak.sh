#!/usr/bin/env bash
# chromaweave.exe left running in its window under Wine: the Windows
# process's resident memory, open descriptors and threads, sampled at an
# interval, stay flat after the warm-up (tests/scripts/soak-lib.sh says how
# flat; six minutes in the suite, an hour by hand with CW_SOAK_MINUTES=60
# CW_SOAK_INTERVAL=60). The Win32 handles and the Direct3D
# objects live in Wine's server and its GL driver, out of reach from
# outside: a handle or a texture the program kept would show as memory or
# descriptors of the process.
source "$(dirname "$0")/../lib.sh"
# Under Wine the resident size climbs for the first two to three minutes
# (about 242 MiB while the first layers come, 265 to 275 MiB from minute 3
# on, then only swings as layers come and go), where the desktop's settles
# within one; so the warm-up is at least three minutes here, and the suite's
# run six.
soak_default_minutes=6
soak_least_warm_up=3
source "$wine_tests/../scripts/soak-lib.sh"
# Under Wine a texture lives twice in this process: the DirectDraw surface
# the program fills (4 MiB for an art image) and the GL driver's copy of it
# (llvmpipe's, in-process under Xvfb). The swing of two textures and the
# allocator's third is then 24 MiB, and one texture more for a layer that
# comes while another is still fading makes 32 MiB; a leak of a texture a
# layer (one every 12 to 20 s, 8 MiB each here) passes that within the
# three minutes after the warm-up.
soak_slack=${CW_SOAK_RSS_SLACK:-32768}

# The Windows process itself (the loader's exec chain ends in it), of this
# prefix.
program_pid() {
  local p
  for p in $(pgrep -f '^chromaweave\.exe' || true); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "$p"; return 0; }
  done
  return 1
}

start_program
win=$(find_window Chromaweave 60 640 352) || fail "no window titled Chromaweave"
step_after "$win" || fail "the program does not draw"
process=$(program_pid) || fail "no process of chromaweave.exe"
soak_run "$process" wine || fail "the program ended during the soak"
soak_check wine || fail "the program grew"
keys_until_exit "$win" Escape
expect_exit 0
say PASS
