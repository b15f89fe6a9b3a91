#!/usr/bin/env bash
# The command line as a user meets it: --help and --version on standard
# output with status 0, an unknown argument's usage on standard error with
# status 2; and standard error says once which device draws, and why not GL.
source "$(dirname "$0")/lib.sh"
version=$3
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# run ARGS...: the program in the foreground; its status in $status.
run() {
  status=0
  "$program" "$@" >out.txt 2>err.txt || status=$?
}

run --help
[ "$status" = 0 ] || fail "--help ended with $status"
grep -q '^usage: chromaweave' out.txt || fail "--help printed no usage"
[ -s err.txt ] && fail "--help wrote to standard error"

run --version
[ "$status" = 0 ] || fail "--version ended with $status"
[ "$(cat out.txt)" = "chromaweave $version" ] || fail "--version printed '$(cat out.txt)'"

for bad in --frobnicate -window-id; do
  run $bad
  [ "$status" = 2 ] || fail "$bad ended with $status, expected 2"
  grep -q '^usage: chromaweave' err.txt || fail "$bad printed no usage on standard error"
  [ -s out.txt ] && fail "$bad wrote to standard output"
done

# Under Xvfb GL is Mesa's llvmpipe, which the program leaves for its own
# renderer; told to, it uses GL all the same.
for choice in "::GL runs on the CPU: llvmpipe" "software::CHROMAWEAVE_DEVICE=software" \
  "gl:OpenGL (llvmpipe"; do
  IFS=: read -r device engine why <<<"$choice"
  start CHROMAWEAVE_DEVICE="$device"
  win=$(window_with_size 640 352)
  focus "$win"
  hold Alt_L Return
  full=$(window_with_size "$screen_w" "$screen_h")
  focus "$full"
  hold Escape
  exits_with 0
  if [ -n "$engine" ]; then
    line="chromaweave: drawing with $engine"
  else
    line="chromaweave: drawing with the software renderer ($why"
  fi
  [ "$(grep -c '^chromaweave: drawing with' err.txt)" = 1 ] ||
    fail "CHROMAWEAVE_DEVICE=$device: not one line on the device over two displays"
  grep -qF "$line" err.txt || fail "CHROMAWEAVE_DEVICE=$device: no '$line'"
done
echo "command line: --help, --version $version, status 2 for unknown arguments; the device said once"
