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
  libavcodec-dev libavformat-dev libavutil-dev ffmpeg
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

# The Windows build compiles libpng and libdeflate from Debian's source packages.
"$(dirname "${BASH_SOURCE[0]}")/fetch-libpng-source.sh"
"$(dirname "${BASH_SOURCE[0]}")/fetch-debian-source.sh" libdeflate libdeflate
