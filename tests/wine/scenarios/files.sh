#!/usr/bin/env bash
# platform/files on Windows, by cw-files-check.exe: reads refuse devices, a
# pipe and folders at once, saves replace a file whole and refuse read-only
# files and folders.
source "$(dirname "$0")/../lib.sh"

: "${CW_FILES_CHECK:?CW_FILES_CHECK names cw-files-check.exe}"
cp "$CW_FILES_CHECK" "$run/"
status=0
(cd "$run" && timeout "$(scaled 120)" wine "$(basename "$CW_FILES_CHECK")") >"$work/files.txt" 2>"$work/wine.log" ||
  status=$?
sed 's/^/  /' "$work/files.txt"
[ "$status" = 0 ] || fail "cw-files-check.exe ended with $status"
say PASS
