#!/usr/bin/env bash
# Installs what is missing, builds Chromaweave and runs it. Without a display
# it renders a short clip with chromaweave-render instead and says where.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/linux/programs/desktop/chromaweave "$@"
fi

out=${CHROMAWEAVE_CLIP:-$PWD/chromaweave-clip.y4m}
echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): rendering a 20-second clip instead."
build/linux/tools/render/chromaweave-render --seed "$(date +%s)" --steps 1250 --every 2 --y4m "$out"
echo "Wrote $out (640x352, 31.25 frames per second); play it with any video player that reads Y4M."
