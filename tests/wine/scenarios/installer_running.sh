#!/usr/bin/env bash
# With the screen saver's preview running from System32, as the screen saver
# settings run it (a child window of theirs, in a process of its own):
# neither the installer nor the uninstaller changes anything. Once the
# preview has ended, the uninstaller removes everything.
source "$(dirname "$0")/../lib.sh"
source "$wine_tests/installer-lib.sh"

installer /S
[ "$exit_code" = 0 ] || fail "the installer ended with $exit_code"
start_preview_parent
parent=$(find_window "Preview parent" 30) || fail "no window titled Preview parent"
(cd "$run" && exec wine 'C:\windows\system32\chromaweave.scr' /p "$hwnd" >"$work/saver.log" 2>&1) &
saver_pid=$!
wait_until 30 prefix_runs 'system32.chromaweave\.scr' || fail "the installed preview did not start"
step_after "$parent" || fail "the installed preview drew nothing"
kill -0 "$saver_pid" 2>/dev/null || fail "the installed preview ended at once"

expect_refusals "while the preview runs" start preview-running

kill -0 "$saver_pid" 2>/dev/null || fail "the preview ended during the installers"
touch "$run/stop"
wait "$saver_pid" 2>/dev/null || true
wait "$parent_pid" 2>/dev/null || true
quiet_uninstall
expect_uninstalled
say "once the preview has ended, the uninstaller removes everything"
say PASS
