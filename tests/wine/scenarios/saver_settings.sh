#!/usr/bin/env bash
# The settings dialog: chromaweave.scr with no switch opens it, and OK makes
# the Quillmoor folder and a settings.ini of the values shown; /c and Cancel
# leave an existing file byte for byte; /c, one step down the picture's
# shapes and OK write the choices into it, keeping its comment, its group
# and the keys the dialog does not set.
source "$(dirname "$0")/../lib.sh"

roaming=$(appdata_folder)
[ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
folder=$roaming/Quillmoor
rm -rf "$folder"

# The dialog takes its keys as messages, in the order they come.
dialog_keys() {
  local dialog
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog for chromaweave.scr $*"
  focus_box "$dialog"
  xdotool key --window "$dialog" "$@"
}

start_program scr
dialog_keys Return
expect_exit 0
printf '%s\r\n' "Fullscreenwidth = 0" "Fullscreenheight = 0" "InternalAspect = 7" \
  "FrameSkip = 1" "Vsync = 2" >"$work/expected.ini"
[ -f "$folder/settings.ini" ] || fail "OK wrote no $folder/settings.ini"
cmp "$work/expected.ini" "$folder/settings.ini" || fail "OK wrote $(cat -A "$folder/settings.ini")"
say "OK made $folder/settings.ini"

printf '%s\r\n' ";a comment" "InternalAspect=3" "Vsync = 1" "Windowwidth = 800" "[Other]" \
  "Thing = 5" >"$folder/settings.ini"
cp "$folder/settings.ini" "$work/before.ini"
start_program scr /c
dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog for /c"
timeout "$(scaled 30)" import -window "$dialog" "$work/settings-dialog.png" && keep "$work/settings-dialog.png"
dialog_keys Escape
expect_exit 0
cmp "$work/before.ini" "$folder/settings.ini" || fail "Cancel changed settings.ini"
say "Cancel left settings.ini as it was"

start_program scr /c
# The shape list has the focus: 16:10 (3) goes to 16:9 (4).
dialog_keys Down Return
expect_exit 0
printf '%s\r\n' "; a comment" "InternalAspect = 4" "Vsync = 1" "Windowwidth = 800" \
  "Fullscreenwidth = 0" "Fullscreenheight = 0" "FrameSkip = 1" "[Other]" "Thing = 5" \
  >"$work/expected.ini"
cmp "$work/expected.ini" "$folder/settings.ini" || fail "OK wrote $(cat -A "$folder/settings.ini")"
say "OK wrote the new shape and kept the rest"
say PASS
