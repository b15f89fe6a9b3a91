#!/usr/bin/env bash
# Escape and left Alt+F4 end the program with status 0.
source "$(dirname "$0")/lib.sh"

start
win=$(window_with_size 640 352)
focus "$win"
hold Escape
exits_with 0

start
win=$(window_with_size 640 352)
focus "$win"
hold Alt_L F4
exits_with 0
echo "keys: Escape and Alt+F4 end with 0"
