#!/usr/bin/env bash
# The hosts when what they stand on fails. chromaweave.scr /p loses its
# parent with the parent's process killed outright, at two moments of its
# drawing: it ends with 0 within seconds. The settings dialog meets a
# per-user settings.ini that is read-only, a folder, or 10 MB of random
# bytes: for the first two, OK says it could not save (status 1) and the
# file or folder is as it was; the random bytes are a file it can read and
# write, and they are written back with the dialog's pairs and every entry
# the program reads in them. Each time chromaweave.scr /s then shows the art
# on the settings it can read, and a key ends it.
source "$(dirname "$0")/../lib.sh"

: "${CW_INI_ENTRIES:?CW_INI_ENTRIES names the cw-ini-entries tool}"
# The moments of the kill, counted from the preview's first pictures.
for delay in 1.5 4; do
  start_preview_parent
  parent=$(find_window "Preview parent" 30) || fail "no window titled Preview parent"
  start_program scr /p "$hwnd"
  step_after "$parent" || fail "/p $hwnd drew nothing into its parent"
  running || fail "/p $hwnd ended before its parent"
  sleep "$delay"
  kill -9 "$parent_pid"
  wait "$parent_pid" 2>/dev/null || true
  expect_exit 0 20
  say "/p ended with 0 after its parent's process was killed while it drew"
done

dialog_keys() {
  local dialog
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog with settings.ini $how"
  focus_box "$dialog"
  xdotool key --window "$dialog" "$@"
}

roaming=$(appdata_folder)
[ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
folder=$roaming/Quillmoor
for how in read-only folder random; do
  rm -rf "$folder"
  mkdir -p "$folder"
  case $how in
    read-only)
      printf '%s\r\n' "; mine" "InternalAspect = 3" "Windowwidth = 800" >"$folder/settings.ini"
      chmod 444 "$folder/settings.ini"
      # The permission bits do not hold back root; the immutable flag does.
      if [ "$(id -u)" = 0 ]; then
        chattr +i "$folder/settings.ini" || fail "chattr cannot make settings.ini read-only here"
        immutable=$folder/settings.ini
      fi
      ;;
    folder)
      mkdir "$folder/settings.ini"
      echo "mine" >"$folder/settings.ini/keep.txt"
      ;;
    random)
      head -c 10485760 /dev/urandom >"$folder/settings.ini"
      ;;
  esac
  cp -a "$folder" "$work/before"
  start_program scr /c
  dialog_keys Down Return
  if [ "$how" = random ]; then
    expect_exit 0 60
    # The file is written back in the INI writer's canonical form: every
    # entry the program reads in it (pairs, groups, comments, in order)
    # is still there, and the dialog's five pairs are among them.
    keys=Fullscreenwidth,Fullscreenheight,InternalAspect,FrameSkip,Vsync
    "$CW_INI_ENTRIES" "$work/before/settings.ini" --skip "$keys" >"$work/entries-before.txt"
    "$CW_INI_ENTRIES" "$folder/settings.ini" >"$work/entries-after.txt"
    grep -vE '^pair (Fullscreenwidth|Fullscreenheight|InternalAspect|FrameSkip|Vsync) = ' \
      "$work/entries-after.txt" >"$work/entries-kept.txt" || true
    cmp -s "$work/entries-before.txt" "$work/entries-kept.txt" ||
      fail "the random file lost entries of its own"
    grep -q '^pair InternalAspect = ' "$work/entries-after.txt" || fail "the dialog's choice was not written"
    say "settings.ini of random bytes: all $(wc -l <"$work/entries-before.txt") entries kept, the dialog's pairs added ($(stat -c %s "$work/before/settings.ini") bytes became $(stat -c %s "$folder/settings.ini"))"
  else
    if ! box=$(find_window Error 30); then
      wait_exit 5
      fail "no message that the settings could not be saved ($how; status $exit_code): $(ls -la "$folder"; cat -A "$folder/settings.ini" 2>&1 | head -5)"
    fi
    timeout "$(scaled 30)" import -window "$box" "$work/cannot-save-$how.png" && keep "$work/cannot-save-$how.png"
    focus_box "$box"
    xdotool key --window "$box" Return
    expect_exit 1
    diff -r "$work/before" "$folder" >/dev/null || fail "settings.ini $how changed"
    say "settings.ini $how: the dialog said it could not save, and nothing changed"
  fi
  rm -rf "$work/before"
  xdotool mousemove 640 512
  start_program scr /s
  fs=$(find_window Chromaweave 60 "$screen_w" "$screen_h") || fail "no full screen for /s with settings.ini $how"
  expect_art "$fs" "saver-$how"
  keys_until_exit "$fs" space
  expect_exit 0 20
  if [ -n "$immutable" ]; then chattr -i "$immutable" && immutable=; fi
  chmod -R u+w "$folder"
done
say PASS
