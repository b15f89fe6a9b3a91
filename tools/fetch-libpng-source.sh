#!/usr/bin/env bash
# Fetches Debian's libpng source package into third_party/libpng/ for the
# Windows build (cmake/libpng-mingw.cmake compiles it with mingw-w64, since
# Debian ships no mingw libpng). Debian's own patches come along and are
# applied by the build. Safe to run again: does nothing when the files are
# already there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=$root/third_party/libpng

if compgen -G "$dest/libpng1.6_*.orig.tar.*" >/dev/null &&
   compgen -G "$dest/libpng1.6_*.debian.tar.*" >/dev/null; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get source needs a deb-src line; add one for this release when none
# offers the package yet.
if [ -z "$(apt-cache showsrc libpng1.6 2>/dev/null)" ]; then
  . /etc/os-release
  suite=${VERSION_CODENAME:-bookworm}
  list=/etc/apt/sources.list.d/chromaweave-src.sources
  echo "adding Debian source packages for $suite in $list"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $suite" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi

mkdir -p "$dest"
cd "$dest"
# The .dsc is not needed by the build; the tarballs are.
apt-get source --download-only -qq libpng1.6 2>&1 | grep -v 'unsandboxed' || true
compgen -G "libpng1.6_*.orig.tar.*" >/dev/null || { echo "libpng source not fetched" >&2; exit 1; }
echo "libpng source in $dest"
