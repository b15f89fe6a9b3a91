#!/usr/bin/env bash
# Installs what a purpose needs on a Debian machine, skipping what is there
# already. Safe to run again.
#
#   install-deps.sh run     building and running the Linux program and
#                           chromaweave-render (what tools/run.sh needs)
#   install-deps.sh video   and FFmpeg's headers, for chromaweave-render's
#                           MP4 and WebM (what tools/run.sh needs without a
#                           display)
#   install-deps.sh build   every preset: the tests and benchmarks, the
#                           Windows build, the web page, the sanitizers, the
#                           packages, Debian's source packages they compile
#   install-deps.sh test    everything tools/test.sh runs: Wine, Xvfb, the
#                           browser, xscreensaver, weston, the package tools
#   install-deps.sh         the same as test
# Each purpose takes in the ones above it.
set -euo pipefail

purpose=${1:-test}
run_packages=(
  build-essential cmake ninja-build pkg-config
  libpng-dev zlib1g-dev libdeflate-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libx11-dev
)
video_packages=(libavcodec-dev libavformat-dev libavutil-dev)
build_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libxss-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev
  clang libclang-rt-14-dev
  nsis zip unzip
  emscripten python3
)
test_packages=(
  wine wine64 xvfb xdotool x11-utils imagemagick xscreensaver weston mesa-utils
  lintian appstream desktop-file-utils man-db ffmpeg parallel chromium
)
case $purpose in
  run) packages=("${run_packages[@]}") ;;
  video) packages=("${run_packages[@]}" "${video_packages[@]}") ;;
  build) packages=("${run_packages[@]}" "${video_packages[@]}" "${build_packages[@]}") ;;
  test)
    packages=("${run_packages[@]}" "${video_packages[@]}" "${build_packages[@]}"
      "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|video|build|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  # Triggers pending (man-db's, while a package test installs ours) still
  # means installed.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
    grep -q "install ok \(installed\|triggers-pending\|triggers-awaited\)" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Running needs only what the packages depend on; the tests take what they
# recommend too (Wine's fonts, among others).
light=()
case $purpose in run | video) light=(--no-install-recommends) ;; esac
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing for '$purpose': ${missing[*]}"
  # Waits for the dpkg lock that another install (or the package test) holds.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    "${light[@]}" "${missing[@]}"
fi
case $purpose in run | video) exit 0 ;; esac

# The Windows and web builds compile libpng, zlib and libdeflate from Debian's
# source packages.
"$(dirname "${BASH_SOURCE[0]}")/fetch-debian-sources.sh"
[ "$purpose" = build ] && exit 0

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
