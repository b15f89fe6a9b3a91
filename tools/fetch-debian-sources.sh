#!/usr/bin/env bash
# Fetches the Debian source packages that the cross builds compile
# themselves (cmake/debian-sources.cmake): libpng1.6 and libdeflate for the
# Windows and web builds (Debian ships no mingw or WebAssembly build of
# either) and zlib for the web build (the Windows build links
# libz-mingw-w64-dev). Each lands in
# third_party/NAME/ as Debian's orig and debian tarballs; Debian's own patches
# come along and are applied by the build. Safe to run again: a package
# whose tarballs are there already is not fetched.
#
#   fetch-debian-sources.sh            every package above
#   fetch-debian-sources.sh libpng     only these (folder names)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# folder=source package
declare -A packages=([libpng]=libpng1.6 [zlib]=zlib [libdeflate]=libdeflate)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(libpng zlib libdeflate)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

have() { compgen -G "$1/$2_*.orig.tar.*" >/dev/null && compgen -G "$1/$2_*.debian.tar.*" >/dev/null; }

for folder in "${wanted[@]}"; do
  source_package=${packages[$folder]:-}
  [ -n "$source_package" ] || { echo "no such source package folder: $folder" >&2; exit 2; }
  dest=$root/third_party/$folder
  have "$dest" "$source_package" && continue

  # apt-get source needs a deb-src line; add one for this release when none
  # offers the package yet.
  if [ -z "$(apt-cache showsrc "$source_package" 2>/dev/null)" ]; then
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
  # The .dsc is not needed by the build; the tarballs are.
  (cd "$dest" && apt-get source --download-only -qq "$source_package" 2>&1 | grep -v 'unsandboxed' || true)
  have "$dest" "$source_package" || { echo "$source_package source not fetched" >&2; exit 1; }
  echo "$source_package source in $dest"
done
