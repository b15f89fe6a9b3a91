#!/usr/bin/env bash
# SavePrefsOnExit 1 leaves an empty preferences.ini beside settings.ini;
# StoreUserDataLocally 0 puts it into the Quillmoor folder under APPDATA,
# which start-up creates.
source "$(dirname "$0")/../lib.sh"

settings "SavePrefsOnExit = 1"
start_program
win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
keys_until_exit "$win" Escape
expect_exit 0
[ -f "$run/preferences.ini" ] || fail "no preferences.ini in the current folder"
[ ! -s "$run/preferences.ini" ] || fail "preferences.ini is not empty"
say "empty preferences.ini in the current folder"

rm -f "$run/preferences.ini"
settings "StoreUserDataLocally = 0" "SavePrefsOnExit = 1"
roaming=$(appdata_folder)
[ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
start_program
win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
[ -d "$roaming/Quillmoor" ] || fail "start-up made no Quillmoor folder in $roaming"
keys_until_exit "$win" Escape
expect_exit 0
[ -f "$roaming/Quillmoor/preferences.ini" ] || fail "no preferences.ini in Quillmoor"
[ ! -s "$roaming/Quillmoor/preferences.ini" ] || fail "Quillmoor/preferences.ini is not empty"
[ ! -e "$run/preferences.ini" ] || fail "preferences.ini written to the current folder too"
say "empty preferences.ini in $roaming/Quillmoor"
say PASS
