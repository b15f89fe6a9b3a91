#!/usr/bin/env bash
# Installs what building and running the Linux program needs (and nothing
# the tests need), builds it and runs it. Without a display it renders a
# short clip with chromaweave-render instead and says where: an MP4 (it
# installs FFmpeg's headers for that), or a Y4M file where FFmpeg's
# libraries cannot be had.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."

display=
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then display=yes; fi
if [ -n "$display" ]; then tools/install-deps.sh run; else tools/install-deps.sh video; fi
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"
program=build/run/programs/desktop/chromaweave
render=build/run/tools/render/chromaweave-render

if [ -n "$display" ]; then
  exec "$program" "$@"
fi

echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): rendering a 20-second clip instead."
clip=(--seed "$(date +%s)" --steps 1250 --every 2)
if [ -n "${CHROMAWEAVE_CLIP:-}" ]; then
  out=$CHROMAWEAVE_CLIP
  [[ $out == /* ]] || out=$here/$out
  "$render" "${clip[@]}" --out "$out"
else
  out=$here/chromaweave-clip.mp4
  # Without FFmpeg's libraries chromaweave-render says so and writes nothing;
  # Y4M needs none.
  if ! "$render" "${clip[@]}" --out "$out" 2>/dev/null; then
    out=$here/chromaweave-clip.y4m
    "$render" "${clip[@]}" --out "$out"
  fi
fi
case $out in
  *.y4m)
    echo "Wrote $out (640x352, 31.25 frames per second); play it with any video player that reads Y4M."
    echo "(FFmpeg's libraries could not be loaded; with them it would be an MP4.)" ;;
  *) echo "Wrote $out (640x352, 31.25 frames per second)." ;;
esac
