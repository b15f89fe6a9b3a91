#!/usr/bin/env bash
# The examples of chromaweave-render's manual page (as man prints them) and
# of docs/video.md, run as a person pastes them, at a small scale: sizes to
# 64x36, a minute to a second, an hour's 60 pieces of 3,600 steps to 3 of 36.
# Every video they make must decode, and be tagged BT.601 studio range, the
# one made through another encoder on a pipe included. The manual must also
# format without a warning.
#
#   examples.sh TOOL SOURCE_DIR
set -euo pipefail
tool=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

page="$source_dir/docs/chromaweave-render.1"
warnings=$(groff -man -ww -z "$page" 2>&1) || true
[ -z "$warnings" ] || fail "groff -man -ww -z warns: $warnings"

# The examples: the manual's are its EXAMPLES section's indented blocks, the
# page's are its sh blocks; one example a file.
mkdir "$work/examples"
MANWIDTH=250 man -l "$page" 2>/dev/null | sed -n '/^EXAMPLES/,/^SEE ALSO/p' |
  awk -v dir="$work/examples" '
    /^              / { if (!inside) { n++; inside = 1 } sub(/^              /, ""); print > (dir "/man" n ".sh"); next }
    { inside = 0 }'
awk -v dir="$work/examples" '
  /^```sh$/ { n++; inside = 1; next }
  /^```$/ { inside = 0; next }
  inside { print > (dir "/doc" n ".sh") }' "$source_dir/docs/video.md"
count=$(find "$work/examples" -name '*.sh' | wc -l)
[ "$count" -ge 6 ] || fail "only $count examples found"

mkdir "$work/bin"
ln -s "$tool" "$work/bin/chromaweave-render"
for example in "$work"/examples/*.sh; do
  name=$(basename "$example" .sh)
  # Pieces stay consecutive: 36 steps each, from 1, 37, 73.
  sed -E -e 's/--size [0-9]+x[0-9]+/--size 64x36/g' -e 's/--seconds 60/--seconds 1/g' \
    -e 's/--steps 3000 --at 3000/--steps 30 --at 30/g' -e 's/seq 0 59/seq 0 2/g' \
    -e 's/3600/36/g' "$example" >"$example.small"
  folder="$work/run/$name"
  mkdir -p "$folder"
  if ! (cd "$folder" && PATH="$work/bin:$PATH" bash -euo pipefail "$example.small" \
    >"$folder/out.txt" 2>&1); then
    fail "$name does not run:"$'\n'"$(cat "$example.small")"$'\n'"$(tail -5 "$folder/out.txt")"
    continue
  fi
  made=0
  for video in "$folder"/*.mp4 "$folder"/*.webm "$folder"/*.mkv; do
    [ -e "$video" ] || continue
    made=1
    tags=$(ffprobe -v error -select_streams v:0 -count_frames \
      -show_entries stream=color_range,color_space,color_transfer,color_primaries,nb_read_frames \
      -of csv=p=0 "$video") || { fail "$name: $(basename "$video") does not decode"; continue; }
    case "$tags" in
      tv,smpte170m,smpte170m,smpte170m,*) ;;
      *) fail "$name: $(basename "$video") is tagged $tags, not BT.601 studio range" ;;
    esac
    # The joined hour: three pieces of 18 frames.
    if [ "$(basename "$video")" = hour.mp4 ] && [ "${tags##*,}" != 54 ]; then
      fail "$name: hour.mp4 holds ${tags##*,} frames, not the pieces' 54"
    fi
  done
  for picture in "$folder"/*.png; do
    [ -e "$picture" ] && made=1
  done
  [ "$made" = 1 ] || fail "$name made no video and no picture"
done
[ "$failures" = 0 ] || exit 1
echo "$count examples ran"
