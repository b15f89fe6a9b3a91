#!/usr/bin/env bash
# deb-test.sh DEB TOOLS: the Debian package as a user and a packager meet it, on
# this very machine (root, as in CI): lintian and its listing; installed
# with apt-get over a lower version made here from it (an upgrade), its
# programs run from /usr (a version, a frame, the desktop window under a
# private Xvfb), its manual pages found; purged, and removed after a new
# install, leaving nothing of the package behind. Whatever fails, the package is purged at
# the end. Exits 77 (skipped) when not root, or when a chromaweave package
# is installed already (the test would replace someone's own install).
set -euo pipefail
deb=$(realpath "${1:?usage: deb-test.sh chromaweave_VERSION_amd64.deb DESKTOP_TOOLS}")
# The desktop scripts' tools: window_frames, which the window test waits on.
tools=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

say() { echo "deb-test: $*"; }
fail() { say "FAIL: $*"; exit 1; }
skip() { say "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root to install the package"
for tool in apt-get dpkg-deb lintian desktop-file-validate appstreamcli man Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: run tools/install-deps.sh"
done
[ -x "$tools/window_frames" ] || fail "no window_frames in \"$tools\": build the tests with the X11 headers"
if dpkg-query -W -f='${Status}' chromaweave 2>/dev/null | grep -q "ok installed\|config-files"; then
  skip "a chromaweave package is installed already"
fi

version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/cw-deb.XXXXXX")
# Other processes may hold the dpkg lock for a while (an install-deps run).
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
cleanup() {
  if dpkg-query -W -f='${Status}' chromaweave 2>/dev/null | grep -q "installed\|config-files"; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge chromaweave >/dev/null 2>&1 || dpkg --purge chromaweave >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- the file as a packager sees it ---------------------------------------------
dpkg-deb -c "$deb" | awk '{ p = $6; sub(/^\./, "", p); print p }' | sed 's:/$::' | grep . >"$work/listing"
for path in /usr/bin/chromaweave /usr/bin/chromaweave-render \
  /usr/share/applications/chromaweave.desktop /usr/share/metainfo/org.quillmoor.chromaweave.metainfo.xml \
  /usr/share/man/man6/chromaweave.6.gz /usr/share/man/man1/chromaweave-render.1.gz \
  /usr/share/doc/chromaweave/copyright /usr/share/doc/chromaweave/changelog.gz \
  /usr/share/doc/chromaweave/THIRD-PARTY.md \
  /usr/libexec/xscreensaver/chromaweave /usr/share/xscreensaver/config/chromaweave.xml \
  /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/chromaweave.png; do
  grep -qx "$path" "$work/listing" || fail "the package has no $path"
done
outside=$(grep -v '^/usr\(/\|$\)' "$work/listing" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
say "dpkg-deb -c: $(wc -l <"$work/listing") entries, all under /usr"
# lintian: no error; its warnings are shown.
lintian "$deb" >"$work/lintian" 2>&1 || true
grep -v '^running with root' "$work/lintian" | sed 's/^/deb-test:   lintian: /' || true
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
say "lintian: no error, $(grep -c '^W: ' "$work/lintian" || true) warnings"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "Depends names no SDL2: $(dpkg-deb -f "$deb" Depends)"

# --- a lower version, made from this one, to upgrade from ------------------------
dpkg-deb -R "$deb" "$work/old"
sed -i "s/^Version: .*/Version: 0.0.1/" "$work/old/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/old" "$work/chromaweave_0.0.1_amd64.deb" >/dev/null
rm -rf "$work/old"

# What exists before, so that "nothing left" means nothing that was not there.
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] && echo "$path"
done <"$work/listing" >"$work/existed"

DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$work/chromaweave_0.0.1_amd64.deb" >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "apt-get install of 0.0.1 failed"; }
[ "$(dpkg-query -W -f='${Version}' chromaweave)" = 0.0.1 ] || fail "0.0.1 is not installed"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "apt-get install ./$(basename "$deb") failed"; }
[ "$(dpkg-query -W -f='${Version}' chromaweave)" = "$version" ] || fail "the upgrade left $(dpkg-query -W -f='${Version}' chromaweave)"
say "apt-get install: 0.0.1, then $version over it"

# --- the installed programs ----------------------------------------------------------
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || fail "installed, yet missing: $path"
done <"$work/listing"
[ "$(/usr/bin/chromaweave-render --version)" = "chromaweave-render $version" ] ||
  fail "chromaweave-render --version says $(/usr/bin/chromaweave-render --version)"
[ "$(/usr/bin/chromaweave --version)" = "chromaweave $version" ] ||
  fail "chromaweave --version says $(/usr/bin/chromaweave --version)"
(cd "$work" && /usr/bin/chromaweave-render --quiet --steps 200 --at 200 --out frame.png) ||
  fail "chromaweave-render wrote no frame"
[ "$(head -c 8 "$work/frame.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the frame is not a PNG file"
say "chromaweave-render $version: a frame of $(stat -c %s "$work/frame.png") bytes"
[ "$(man -w chromaweave)" = /usr/share/man/man6/chromaweave.6.gz ] || fail "man -w chromaweave: $(man -w chromaweave 2>&1)"
[ "$(man -w chromaweave-render)" = /usr/share/man/man1/chromaweave-render.1.gz ] ||
  fail "man -w chromaweave-render: $(man -w chromaweave-render 2>&1)"
desktop-file-validate /usr/share/applications/chromaweave.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.quillmoor.chromaweave.metainfo.xml >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; fail "appstreamcli validate"; }
[ "$(readlink -f /usr/libexec/xscreensaver/chromaweave)" = /usr/bin/chromaweave ] ||
  fail "the hack does not lead to /usr/bin/chromaweave"
say "man pages found; desktop entry and metainfo valid; the hack links to the program"
(cd "$work" && "$here/../scripts/with-xvfb.sh" 1280x1024 "$here/installed_window.sh" /usr/bin/chromaweave "$tools") ||
  fail "the installed program's window"

# --- purge, and remove -------------------------------------------------------------------
# Nothing of ours is left where nothing was before the install.
expect_nothing_left() {
  local left= path
  dpkg-query -W -f='${Status}' chromaweave 2>/dev/null | grep -q "installed\|config-files" &&
    fail "dpkg still knows chromaweave after apt-get $1"
  while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
      grep -qx "$path" "$work/existed" || left="$left $path"
    fi
  done <"$work/listing"
  [ -z "$left" ] || fail "left behind by apt-get $1:$left"
  if compgen -G "/var/lib/dpkg/info/chromaweave.*" >/dev/null; then
    fail "dpkg's records of chromaweave remain after apt-get $1"
  fi
  return 0
}
DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge chromaweave >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "apt-get purge"; }
expect_nothing_left purge
# The package has no configuration files, so remove alone leaves nothing too.
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "apt-get install after the purge"; }
DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove chromaweave >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; fail "apt-get remove"; }
expect_nothing_left remove
say "purge, and remove after a new install: nothing of the package left"
say "PASS"
