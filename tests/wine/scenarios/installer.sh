#!/usr/bin/env bash
# A fresh prefix: the installer with /S puts every file and registry value
# where it belongs; the Start menu's shortcut starts the program in the
# user's Quillmoor folder, whose settings.ini it then reads (not one in the
# program's folder), in its window, which Escape ends; the screen saver runs
# from System32, where the desktop's settings list screen savers; the uninstaller with /S
# removes everything the installer made and nothing else: a file of the
# user's in the program's folder stays, with the folder.
source "$(dirname "$0")/../lib.sh"
source "$wine_tests/installer-lib.sh"

drive_listing >"$work/drive-before.txt"
installer /S
[ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
expect_installed
say "installed: every file, the uninstall key's values, a shortcut starting in the program's folder"

# The shortcut starts the program in the Quillmoor folder: its
# settings.ini is the one read, not one in the program's folder.
printf 'Windowwidth = 800\r\n' >"$(appdata_folder)/Quillmoor/settings.ini"
printf 'Windowwidth = 320\r\n' >"$program_files/settings.ini"
# A link gives start no process to wait for: the program is followed by
# its command line instead, and its status is the other scenario's.
(cd "$run" && wine start 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Chromaweave.lnk' \
  >"$work/wine.log" 2>&1) || fail "start could not open the shortcut"
shortcut_program='Program Files.Chromaweave.chromaweave\.exe'
wait_until 30 prefix_runs "$shortcut_program" || fail "the shortcut started no program"
(while prefix_runs "$shortcut_program"; do sleep 0.25; done) &
pid=$!
win=$(find_window Chromaweave 60 800 440) ||
  { cat "$work/wine.log"; fail "the shortcut opened no 800x440 window (Quillmoor's settings.ini)"; }
keys_until_exit "$win" Escape
wait_exit 30
[ "$exit_code" = 0 ] || fail "Escape did not end the program started by the shortcut"
(cd "$run" && wine 'C:\windows\system32\chromaweave.scr' /a >>"$work/wine.log" 2>&1) ||
  fail "the installed screen saver did not run"
rm "$(appdata_folder)/Quillmoor/settings.ini" "$program_files/settings.ini"
say "the shortcut's program: the window of Quillmoor's settings.ini, Escape ends it; the screen saver runs from System32"

echo mine >"$program_files/my notes.txt"
quiet_uninstall
expect_uninstalled
[ "$(cat "$program_files/my notes.txt" 2>/dev/null)" = mine ] || fail "the user's file is gone"
rm "$program_files/my notes.txt"
rmdir "$program_files"
drive_listing >"$work/drive-after.txt"
diff "$work/drive-before.txt" "$work/drive-after.txt" ||
  fail "drive C differs from before the installer (beyond the user's file)"
say "uninstalled: every file and the key gone, the user's file kept, nothing else changed"
say PASS
