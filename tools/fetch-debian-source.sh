#!/usr/bin/env bash
# Fetches a Debian source package's tarballs into third_party/FOLDER/ for the
# Windows build, which compiles with mingw-w64 what Debian ships no mingw
# package of (cmake/libpng-mingw.cmake, cmake/libdeflate-mingw.cmake).
# Debian's own patches come along in the debian tarball and are applied by
# the build. Safe to run again: does nothing when the files are already there.
#
#   tools/fetch-debian-source.sh SOURCE-PACKAGE FOLDER
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 SOURCE-PACKAGE FOLDER" >&2; exit 2; }
package=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=$root/third_party/$2

if compgen -G "$dest/${package}_*.orig.tar.*" >/dev/null &&
   compgen -G "$dest/${package}_*.debian.tar.*" >/dev/null; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get source needs a deb-src line; add one for this release when none
# offers the package yet.
if [ -z "$(apt-cache showsrc "$package" 2>/dev/null)" ]; then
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
apt-get source --download-only -qq "$package" 2>&1 | grep -v 'unsandboxed' || true
compgen -G "${package}_*.orig.tar.*" >/dev/null || { echo "$package source not fetched" >&2; exit 1; }
echo "$package source in $dest"
