#!/usr/bin/env bash
# The screen saver's file held open by another program (cw-hold-file.exe,
# as a virus scanner or viewer may hold it): the installer and the
# uninstaller say which file they cannot change, before changing anything.
# Once it is free, the installer's windows (at 192 DPI, the header's icon
# sharp) end on the page that says what was installed, with "Open the
# screen saver settings" chosen; choosing "Run Chromaweave" too, Finish
# opens the screen saver settings and starts the program as the Start menu
# does.
source "$(dirname "$0")/../lib.sh"
source "$wine_tests/installer-lib.sh"

: "${CW_HOLD_FILE:?CW_HOLD_FILE names cw-hold-file.exe}"
installer /S
[ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
cp "$CW_HOLD_FILE" "$run/"
rm -f "$run/stop" "$work/holder.out"
(cd "$run" && exec wine "$(basename "$CW_HOLD_FILE")" 'C:\windows\system32\chromaweave.scr' stop 200 \
  >"$work/holder.out" 2>>"$work/wine.log") &
holder_pid=$!
wait_until 60 grep -q held "$work/holder.out" ||
  fail "cw-hold-file.exe could not hold chromaweave.scr"

expect_refusals "with chromaweave.scr held open" pages file-held

touch "$run/stop"
wait "$holder_pid" 2>/dev/null || true
# At 192 DPI (200 %), where the header's icon control is 64 pixels.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1 ||
  fail "cannot set the prefix's DPI"
# Wine names the processes each run makes, with their command lines.
(cd "$run" && WINEDEBUG=-all,+process exec wine "$CW_WINDOWS_INSTALLER" >"$work/process.log" 2>&1) &
pid=$!
win=$(find_window 'Chromaweave .* Setup.*' 60) || fail "the installer showed no window"
win=$(return_until "$win" 'Chromaweave .* Setup: Completed') ||
  fail "the installer did not end on the page that says what was installed"
timeout "$(scaled 30)" import -window "$win" "$work/installer-finish.png" && keep "$work/installer-finish.png"
expect_sharp_header_icon "$work/installer-finish.png"
press_on "$win" alt+r Return
wait_exit 60
[ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
grep -q 'CreateProcessInternalW .*control\.exe\\" desk\.cpl,,@screensaver' "$work/process.log" ||
  fail "Finish opened no screen saver settings"
shortcut_program='Program Files.Chromaweave.chromaweave\.exe'
wait_until 30 prefix_runs "$shortcut_program" || fail "Finish with Run Chromaweave started no program"
(while prefix_runs "$shortcut_program"; do sleep 0.25; done) &
pid=$!
win=$(find_window Chromaweave 60 640 352) || fail "Finish with Run Chromaweave opened no window"
keys_until_exit "$win" Escape
wait_exit 30
[ "$exit_code" = 0 ] || fail "Escape did not end the program Finish started"
expect_installed
say "installed with its windows: Finish opened the screen saver settings and ran Chromaweave"
quiet_uninstall
expect_uninstalled
say PASS
