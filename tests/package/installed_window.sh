#!/usr/bin/env bash
# installed_window.sh PROGRAM TOOLS: the installed program, started as the
# desktop menu starts it, opens its 640x352 window; Escape ends it with 0.
# Runs on the private X server of with-xvfb.sh; TOOLS is the desktop
# scripts' tools folder, whose window_frames the focus and the key wait on
# (without it a key could be let go before a step read it).
source "$(dirname "$0")/../desktop/lib.sh" "$1" "$2"
start
win=$(window_with_size 640 352)
focus "$win"
hold Escape
exits_with 0
echo "installed program: a 640x352 window, Escape ended it with 0"
