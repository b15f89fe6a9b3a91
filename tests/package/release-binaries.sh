#!/usr/bin/env bash
# release-binaries.sh VERSION LINUX_PROGRAMS... [-- WINDOWS_PROGRAMS... [--zip
# ZIP] [--installer SETUP]]: the programs as they ship. None holds the name of a test switch (those live in
# the test programs only); each Windows program is stripped, carries its
# manifest and a complete version resource of this version with LICENSE's
# copyright line (so does the installer's), and asks for
# the subsystem version that its imports need (6.0: GetTickCount64 is
# Vista's); the portable zip holds those very files, the licence, the
# third-party notices and the readme of a portable copy, which names every
# key of the README's settings table. The manual pages name the same
# version.
set -euo pipefail
version=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "release-binaries: FAIL: $*"; exit 1; }

windows=0
zip=
installer=
programs=()
copyright=$(grep -m1 '^Copyright (c) ' "$here/../../LICENSE")
while [ $# -gt 0 ]; do
  case $1 in
    --zip) zip=$2 && shift ;;
    --installer) installer=$2 && shift ;;
    *) programs+=("$1") ;;
  esac
  shift
done
for program in "${programs[@]}"; do
  if [ "$program" = -- ]; then windows=1 && continue; fi
  [ -f "$program" ] || fail "no $program"
  name=$(basename "$program")
  ! grep -qa CHROMAWEAVE_TEST "$program" || fail "$name holds a test switch: $(strings "$program" | grep CHROMAWEAVE_TEST | head -3)"
  [ "$windows" = 1 ] || { echo "$name: no test switch"; continue; }

  headers=$(x86_64-w64-mingw32-objdump -p "$program")
  for field in "MajorSubsystemVersion	6" "MinorSubsystemVersion	0" "MajorOSystemVersion	6"; do
    grep -q "^$field\$" <<<"$headers" || fail "$name: no $field in its header"
  done
  x86_64-w64-mingw32-nm "$program" 2>&1 | grep -q "no symbols" || fail "$name keeps symbols"
  ! x86_64-w64-mingw32-objdump -h "$program" | grep -q '\.debug' || fail "$name keeps debug information"
  text=$(strings -a "$program")
  for part in 'requestedExecutionLevel level="asInvoker"' '>PerMonitorV2' \
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    grep -qF "$part" <<<"$text" || fail "$name: its manifest lacks $part"
  done
  wide=$(strings -a -el "$program")
  for key in CompanyName FileDescription FileVersion InternalName LegalCopyright \
    OriginalFilename ProductName ProductVersion; do
    grep -qx "$key" <<<"$wide" || fail "$name: its version resource has no $key"
  done
  grep -qx "$version" <<<"$wide" || fail "$name: its version resource does not say $version"
  grep -qxF "$copyright" <<<"$wide" || fail "$name: its LegalCopyright is not LICENSE's \"$copyright\""
  grep -qx "$name" <<<"$wide" || fail "$name: its OriginalFilename is not $name"
  echo "$name: stripped, manifest, version resource $version, subsystem 6.0, no test switch"
done

if [ -n "$zip" ]; then
  [ -f "$zip" ] || fail "no $zip: build the windows preset"
  root=chromaweave-$version
  for file in chromaweave.exe chromaweave.scr LICENSE.txt THIRD-PARTY.txt README.txt; do
    unzip -l "$zip" "$root/$file" >/dev/null 2>&1 || fail "the zip has no $root/$file"
  done
  [ "$(unzip -Z1 "$zip" | grep -vc '/$')" = 5 ] || fail "the zip holds more than its five files"
  for program in "${programs[@]}"; do
    case $program in *.exe | *.scr)
      unzip -p "$zip" "$root/$(basename "$program")" | cmp -s - "$program" ||
        fail "the zip's $(basename "$program") is not the built one" ;;
    esac
  done
  readme=$(unzip -p "$zip" "$root/README.txt" | tr -d '\r')
  grep -qxF "$copyright" <<<"$readme" || fail "the zip's readme lacks LICENSE's \"$copyright\""
  grep -q 'Right-click it and' <<<"$readme" && ! grep -q 'uninstall\.exe' <<<"$readme" ||
    fail "the zip's readme is not the one of a portable copy"
  for key in $(sed -n '/^## Settings/,/^## /s/^| `\([A-Za-z0-9]*\)` |.*/\1/p' "$here/../../README.md"); do
    grep -q "^$key = " <<<"$readme" || fail "the zip's readme does not document $key"
  done
  echo "$(basename "$zip"): the two programs, the licence, the notices and a portable copy's readme with every setting"
fi

if [ -n "$installer" ]; then
  [ -f "$installer" ] || fail "no $installer: build the windows preset (makensis from Debian's nsis)"
  grep -qxF "$copyright" < <(strings -a -el "$installer") ||
    fail "$(basename "$installer"): its LegalCopyright is not LICENSE's \"$copyright\""
  echo "$(basename "$installer"): LICENSE's copyright line"
fi

for page in "$here/../../docs/chromaweave.6" "$here/../../docs/chromaweave-render.1"; do
  head -1 "$page" | grep -q "\"Chromaweave $version\"" || fail "$(basename "$page") is not of version $version"
done
