#!/usr/bin/env bash
# One settings.ini for every way Chromaweave is started: the one in the
# folder it starts in if there is one, else %APPDATA%\Quillmoor's, used
# whole. The Start menu starts the program in the per-user folder, so the
# program, the screen saver and its dialog share that file; a settings.ini
# beside a copy started in its own folder wins over it. The window's size
# tells which file the program read: its height follows the picture's shape.
source "$(dirname "$0")/../lib.sh"

roaming=$(appdata_folder)
[ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
folder=$roaming/Quillmoor
mkdir -p "$folder"

# window_size WHERE: chromaweave.exe started in the folder WHERE (the run
# folder, where its copy is, or the per-user folder, as the Start menu
# starts it); sets size to its window's client size, and ends it.
size=
window_size() {
  local where=$1 win x y w h
  cp "$CW_WINDOWS_EXE" "$run/chromaweave.exe"
  (cd "$where" && exec wine "$run/chromaweave.exe" >"$work/wine.log" 2>&1) &
  pid=$!
  win=$(find_window Chromaweave 60) || fail "no window titled Chromaweave"
  frames "$win" 3 || fail "the window shows no picture"
  read -r x y w h < <(geometry "$win")
  keys_until_exit "$win" Escape
  expect_exit 0
  size=${w}x$h
}

# The dialog, with the shape list focused: one step down and OK.
dialog_down_ok() {
  local dialog
  start_program scr /c
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog"
  focus_box "$dialog"
  xdotool key --window "$dialog" Down Return
  expect_exit 0
}

# The per-user file: 16:10 (3), which the dialog then moves to 16:9 (4).
printf '%s\r\n' "InternalAspect = 3" "Windowwidth = 640" >"$folder/settings.ini"
rm -f "$run/settings.ini"
window_size "$run"
[ "$size" = 640x400 ] || fail "without a settings.ini beside it the window is $size, not the per-user 16:10"
window_size "$folder"
[ "$size" = 640x400 ] || fail "started in the per-user folder the window is $size, not 640x400"
dialog_down_ok
grep -q '^InternalAspect = 4' "$folder/settings.ini" || fail "the dialog did not write the per-user file"
window_size "$folder"
[ "$size" = 640x360 ] || fail "after the dialog chose 16:9 the program's window is $size, not 640x360"
say "program, screen saver dialog and Start menu share the per-user file"

# A settings.ini beside the copy, started in its own folder: that file, whole
# (its default shape, not the per-user 16:9); the dialog edits it and leaves
# the per-user one alone.
cp "$folder/settings.ini" "$work/user-before.ini"
printf '%s\r\n' "FrameSkip = 0" >"$run/settings.ini"
window_size "$run"
[ "$size" = 640x352 ] || fail "with a settings.ini beside it the window is $size, not the default 640x352"
dialog_down_ok
grep -q '^InternalAspect = ' "$run/settings.ini" || fail "the dialog did not write the settings.ini beside it"
grep -q '^FrameSkip = 0' "$run/settings.ini" || fail "the dialog lost the file's FrameSkip"
cmp -s "$work/user-before.ini" "$folder/settings.ini" || fail "the dialog changed the per-user file too"
say "a settings.ini beside the copy counts alone, and the dialog edits it"
say PASS
