#!/usr/bin/env bash
# Makes every release package into build/packages/: the Debian package
# (chromaweave_VERSION_amd64.deb), the Windows installer
# (chromaweave-VERSION-setup.exe), the portable zip
# (chromaweave-VERSION-win64.zip), and the web site's archive
# (chromaweave-web-VERSION.tar.gz) when a web build is in build/web/site
# (or in the folder CW_WEB_SITE_DIR names).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc)
web=()
[ -z "${CW_WEB_SITE_DIR:-}" ] || web=(-D CW_WEB_SITE_DIR="$(realpath "$CW_WEB_SITE_DIR")")

cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
# What the package target runs, with the web folder passed on.
(cd build/linux && cpack "${web[@]}")
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target windows_packages

rm -rf build/packages
mkdir -p build/packages
cp build/linux/packages/*.deb build/windows/packages/*.exe build/windows/packages/*.zip build/packages/
compgen -G "build/linux/packages/*.tar.gz" >/dev/null && cp build/linux/packages/*.tar.gz build/packages/
ls -l build/packages
