#!/usr/bin/env bash
# chromaweave-render.exe under Wine: the Y4M stream on standard output is
# binary (no line end turned into CR LF), a file is replaced whole through
# its temporary name, and two spellings of one file (letter case) are one
# output. Works in a copy of the shared Wine prefix (CW_WINE_TEMPLATE, made
# by the wine_prefix test). Status 77 when Wine or the program is missing.
#
#   wine-render.sh chromaweave-render.exe
set -euo pipefail
exe=${1:?usage: wine-render.sh chromaweave-render.exe}
template=${CW_WINE_TEMPLATE:?CW_WINE_TEMPLATE names the shared Wine prefix}
command -v wine >/dev/null 2>&1 || { echo "no wine"; exit 77; }
[ -f "$exe" ] || { echo "no $exe: build the windows preset"; exit 77; }
[ -f "$template/system.reg" ] || { echo "FAIL: no Wine prefix at $template" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cw-wine-render.XXXXXX")
cleanup() {
  WINEPREFIX=$work/prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$template" "$work/prefix"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cp "$exe" "$work/chromaweave-render.exe"
cd "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
render() { timeout 120 wine chromaweave-render.exe --quiet --seed 1 --size 16x10 --steps 4 "$@"; }

# Two frames of 16x10: a header line, then each "FRAME\n" and 240 bytes.
render --out - >stdout.y4m 2>stderr.txt || fail "--out - failed: $(cat stderr.txt)"
header="YUV4MPEG2 W16 H10 F125:4 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED"
[ "$(head -n 1 stdout.y4m)" = "$header" ] || fail "header: $(head -n 1 stdout.y4m | od -c | head -3)"
size=$(stat -c %s stdout.y4m)
[ "$size" = $((${#header} + 1 + 2 * (6 + 240))) ] || fail "standard output holds $size bytes"
if grep -q $'\r' stdout.y4m; then fail "a CR in the stream"; fi

echo PRECIOUS >a.y4m
render --out a.y4m 2>stderr.txt || fail "--out a.y4m failed: $(cat stderr.txt)"
cmp -s a.y4m stdout.y4m || fail "a.y4m is not the stream standard output had"
ls -a | grep -q '\.part-' && fail "a temporary file is left: $(ls -a)"

cp stdout.y4m before.y4m
status=0
render --out a.y4m --trace A.Y4M 2>stderr.txt || status=$?
[ "$status" = 2 ] || fail "--out a.y4m --trace A.Y4M ended with $status"
grep -q "same file" stderr.txt || fail "said: $(cat stderr.txt)"
cmp -s a.y4m before.y4m || fail "a.y4m changed"
echo "PASS: chromaweave-render.exe under Wine"
