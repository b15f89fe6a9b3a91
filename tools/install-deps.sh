#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, skipping
# what is already there. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libpng-dev zlib1g-dev libdeflate-dev libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev
  wine wine64 xvfb xdotool x11-utils imagemagick xscreensaver weston
  libsdl2-dev libgl-dev libgl1-mesa-dri mesa-utils libx11-dev libxss-dev
  clang libclang-rt-14-dev
  nsis lintian appstream desktop-file-utils zip unzip man-db
  libavcodec-dev libavformat-dev libavutil-dev ffmpeg parallel
  emscripten chromium python3
)

missing=()
for p in "${packages[@]}"; do
  # Triggers pending (man-db's, while a package test installs ours) still
  # means installed.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
    grep -q "install ok \(installed\|triggers-pending\|triggers-awaited\)" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  # Waits for the dpkg lock that another install (or the package test) holds.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
fi

# node and npm for the web tests: Debian's, unless a node that brings its own
# npm is there already (Debian's npm package conflicts with such a node).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq nodejs npm
fi

# puppeteer-core for the web tests, as tests/web/package-lock.json pins it;
# it drives Debian's chromium, so no browser is downloaded.
web_tests=$(dirname "${BASH_SOURCE[0]}")/../tests/web
if [ ! -f "$web_tests/node_modules/puppeteer-core/package.json" ]; then
  (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

# The Windows and web builds compile libpng, zlib and libdeflate from Debian's
# source packages.
"$(dirname "${BASH_SOURCE[0]}")/fetch-debian-sources.sh"
