#!/usr/bin/env bash
# OK in the dialog with nothing changed, where the settings cannot be saved:
# the box says so and the dialog ends with 1, nothing is written. Where the
# system does take the file (a long path Wine accepts), it is there and says
# what the dialog showed. Before, each of these ended with 0 and said nothing.
source "$(dirname "$0")/../lib.sh"

# The dialog with %APPDATA% as given ("-" unset), started through cmd, whose
# status is the dialog's.
start_dialog_with_appdata() {
  local name
  name=$(basename "$CW_WINDOWS_SCR")
  cp "$CW_WINDOWS_SCR" "$run/$name"
  if [ "$1" = - ]; then
    (cd "$run" && exec wine cmd /c "set APPDATA=&& $name /c" >"$work/wine.log" 2>&1) &
  else
    (cd "$run" && exec wine cmd /c "set APPDATA=$1&& $name /c" >"$work/wine.log" 2>&1) &
  fi
  pid=$!
}

roaming=$(appdata_folder)
[ -n "$roaming" ] || fail "the prefix has no AppData/Roaming folder"
folder=$roaming/Quillmoor
long=$(printf 'a%.0s' $(seq 1 240))
for how in read-only missing uncreatable unc quillmoor-a-file long-path; do
  rm -rf "$folder"
  appdata='C:\users\'"$(basename "$(dirname "$(dirname "$roaming")")")"'\AppData\Roaming'
  case $how in
    read-only)
      chmod 555 "$roaming"
      if [ "$(id -u)" = 0 ]; then
        chattr +i "$roaming" || fail "chattr cannot make the AppData folder read-only here"
        immutable=$roaming
      fi
      ;;
    missing) appdata=- ;;
    uncreatable) appdata='C:\no\such\folder' ;;
    unc) appdata='\\nohost\share' ;;  # a share no host serves
    quillmoor-a-file) echo mine >"$folder" ;;
    long-path)
      mkdir -p "$WINEPREFIX/drive_c/$long"
      appdata="C:\\$long"
      ;;
  esac
  start_dialog_with_appdata "$appdata"
  dialog=$(find_window "Chromaweave settings" 60) || fail "no settings dialog ($how)"
  focus_box "$dialog"
  xdotool key --window "$dialog" Return
  # The dialog either shows the box or ends: whichever comes first.
  wait_until 15 window_or_end Error || true
  if [ -n "$found" ]; then
    focus_box "$found"
    xdotool key --window "$found" Return
    expect_exit 1
    say "$how: the box said the settings cannot be saved, status 1"
  else
    wait_exit 10
    [ "$how" = long-path ] || fail "$how: no message, status $exit_code"
    [ "$exit_code" = 0 ] || fail "$how: no message, status $exit_code"
    grep -q '^InternalAspect = ' "$WINEPREFIX/drive_c/$long/Quillmoor/settings.ini" ||
      fail "$how: status 0 with no settings.ini"
    say "$how: saved where Wine takes the long path, status 0"
  fi
  case $how in
    read-only)
      if [ -n "$immutable" ]; then chattr -i "$immutable" && immutable=; fi
      chmod 755 "$roaming"
      [ ! -e "$folder" ] || fail "read-only: something was made in the AppData folder"
      ;;
    quillmoor-a-file) [ "$(cat "$folder")" = mine ] || fail "the file named Quillmoor changed" ;;
    uncreatable) [ ! -e "$WINEPREFIX/drive_c/no" ] || fail "uncreatable: a folder was made" ;;
  esac
  rm -rf "$folder"
done
say PASS
