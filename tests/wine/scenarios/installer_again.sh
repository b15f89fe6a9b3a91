#!/usr/bin/env bash
# The installer over itself; the installed program started from its folder
# (as the shortcut does) ends with 0 on Escape; the installer over the
# running program, and the uninstaller while it runs. A running program is
# reported (a message box, and in silent mode the status 2) and nothing is
# changed or half-removed.
source "$(dirname "$0")/../lib.sh"
source "$wine_tests/installer-lib.sh"

installer /S
[ "$exit_code" = 0 ] || fail "the first installer ended with $exit_code"
installer /S
[ "$exit_code" = 0 ] || fail "the installer over itself ended with $exit_code"
expect_installed
say "installed twice: the same files and values"

(cd "$program_files" && exec wine chromaweave.exe >"$work/wine.log" 2>&1) &
pid=$!
win=$(find_window Chromaweave 60 640 352) || fail "the installed program opened no window"
installer /S
[ "$exit_code" = 2 ] || fail "the installer over the running program ended with $exit_code, not 2"
quiet_uninstall
running || fail "the program ended during the uninstaller"
expect_installed
say "while the program runs, the installer ends with 2 and the uninstaller removes nothing"
# Not silent, the uninstaller says so; Escape is Cancel, and leaves everything.
(cd "$run" && wine 'C:\Program Files\Chromaweave\uninstall.exe' >>"$work/wine.log" 2>&1) ||
  fail "the uninstaller did not start"
box=$(find_window 'Chromaweave .* Uninstall' 60) || fail "the uninstaller showed no message"
timeout "$(scaled 30)" import -window "$box" "$work/uninstall-running.png" && keep "$work/uninstall-running.png"
focus_box "$box"
xdotool key --window "$box" Escape
uninstaller_ends
running || fail "the program ended during the uninstaller"
expect_installed
say "not silent, the uninstaller asks to close the program; Cancel leaves everything"

keys_until_exit "$win" Escape
expect_exit 0
quiet_uninstall
expect_uninstalled
say "once the program has ended, the uninstaller removes everything"
say PASS
