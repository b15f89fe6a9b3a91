#!/usr/bin/env bash
# The settings dialog: chromaweave.scr with no switch opens it, and OK makes
# the Quillmoor folder and a settings.ini of the values shown; /c and Cancel
# leave an existing file byte for byte; /c, one step down the picture's
# shapes and OK write the choices into it, keeping its comment, its group
# and the keys the dialog does not set; "Open the folder" shows the file's
# folder; at 144 and 192 dots per inch it is laid out larger, in step.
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
# "Open the folder" (Alt+O) shows the file's folder, the per-user one, in
# Explorer, and writes nothing. (Under Wine without a window manager the
# dialog takes no more keys once Explorer has come up, even after Explorer
# is gone, so it is ended from outside; a dialog whose Explorer cannot start
# takes them as before.)
cp "$folder/settings.ini" "$work/before.ini"
start_program scr /c
dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog for /c"
focus_box "$dialog"
xdotool key --window "$dialog" alt+o
find_window Quillmoor 60 >/dev/null || fail "Open the folder showed no window of the Quillmoor folder"
say "Open the folder showed the Quillmoor folder"
kill "$pid"
wait_exit 30
cmp "$work/before.ini" "$folder/settings.ini" || fail "opening the folder changed settings.ini"

# At 144 and 192 dots per inch the dialog is laid out in step with the
# system's scale (it is DPI-aware): 1.5 and 2 times as large as at 96, each
# kept as a screenshot. Within 8 %: the caption and frame do not scale
# quite in step, and dialog units round per control.
dialog_size_at() {
  local dpi=$1 x y w h
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
    fail "could not set $dpi dots per inch"
  start_program scr /c
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog at $dpi dots per inch"
  focus_box "$dialog"
  timeout "$(scaled 30)" import -window "$dialog" "$work/settings-dialog-$dpi.png" &&
    keep "$work/settings-dialog-$dpi.png"
  read -r x y w h < <(geometry "$dialog")
  xdotool key --window "$dialog" Escape
  expect_exit 0
  dialog_w=$w dialog_h=$h
}
dialog_size_at 96
base_w=$dialog_w base_h=$dialog_h
for dpi in 144 192; do
  dialog_size_at "$dpi"
  say "$dpi dots per inch: ${dialog_w}x$dialog_h (${base_w}x$base_h at 96)"
  for pair in "$dialog_w $base_w" "$dialog_h $base_h"; do
    read -r scaled_size size <<<"$pair"
    [ $((scaled_size * 96 * 100)) -ge $((size * dpi * 92)) ] &&
      [ $((scaled_size * 96 * 100)) -le $((size * dpi * 108)) ] ||
      fail "at $dpi dots per inch the dialog is ${dialog_w}x$dialog_h, not in step with ${base_w}x$base_h"
  done
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
say PASS
