# Sourced by the installer's scenarios after lib.sh: what the NSIS installer
# (CW_WINDOWS_INSTALLER, CW_VERSION) installs and registers, and how its
# uninstaller is run and awaited.

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Chromaweave'
program_files="$WINEPREFIX/drive_c/Program Files/Chromaweave"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
installed_files=("$program_files/chromaweave.exe" "$program_files/LICENSE.txt"
  "$program_files/THIRD-PARTY.txt" "$program_files/README.txt" "$program_files/uninstall.exe"
  "$WINEPREFIX/drive_c/windows/system32/chromaweave.scr" "$start_menu/Chromaweave.lnk")

# Whether a process of this prefix (other prefixes may run the same
# programs) has a command line matching the pattern.
prefix_runs() {
  local p
  for p in $(pgrep -f "$1" || true); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
prefix_idle() { ! prefix_runs "$1"; }

installer() {  # the installer with the given switches; sets exit_code
  [ -f "${CW_WINDOWS_INSTALLER:-}" ] ||
    fail "no installer ${CW_WINDOWS_INSTALLER:-}: build the windows preset's windows_packages"
  exit_code=0
  (cd "$run" && timeout "$(scaled 120)" wine "$CW_WINDOWS_INSTALLER" "$@" >>"$work/wine.log" 2>&1) ||
    exit_code=$?
}

# The files of drive C, but for the temporary folders (where an uninstaller
# runs a copy of itself that the system removes at the next start).
drive_listing() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -print | sort)
}

reg_value() {  # reg_value NAME: the value under the uninstall key, or nothing
  wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
    awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}

expect_installed() {
  local file name want got size least
  [ -n "${CW_VERSION:-}" ] || fail "CW_VERSION names no version"
  for file in "${installed_files[@]}"; do [ -f "$file" ] || fail "not installed: $file"; done
  cmp -s "$CW_WINDOWS_EXE" "$program_files/chromaweave.exe" || fail "chromaweave.exe is not the built one"
  # The readme of this layout, not the zip's.
  tr -d '\r' <"$program_files/README.txt" | grep -qx 'In the Windows.System32 folder:' &&
    ! grep -q 'Right-click it and' "$program_files/README.txt" ||
    fail "the installed README.txt does not tell of the installed layout"
  cmp -s "$CW_WINDOWS_SCR" "$WINEPREFIX/drive_c/windows/system32/chromaweave.scr" ||
    fail "chromaweave.scr is not the built one"
  while IFS='|' read -r name want; do
    got=$(reg_value "$name")
    [ "$got" = "$want" ] || fail "uninstall key: $name is '$got', expected '$want'"
  done <<VALUES
DisplayName|Chromaweave
DisplayVersion|$CW_VERSION
Publisher|Quillmoor
DisplayIcon|C:\\Program Files\\Chromaweave\\chromaweave.exe,0
UninstallString|"C:\\Program Files\\Chromaweave\\uninstall.exe"
QuietUninstallString|"C:\\Program Files\\Chromaweave\\uninstall.exe" /S
VALUES
  # EstimatedSize, in KiB: at least the two programs.
  size=$(($(reg_value EstimatedSize)))
  least=$((($(stat -c %s "$CW_WINDOWS_EXE") + $(stat -c %s "$CW_WINDOWS_SCR")) / 1024))
  [ "$size" -ge "$least" ] || fail "EstimatedSize $size KiB, the programs alone are $least"
  # The shortcut's working folder (a string of its own in the link) is the
  # user's Quillmoor folder, as each user's environment names it, and the
  # installer made it for the user who installs.
  strings -el "$start_menu/Chromaweave.lnk" | grep -qx '%APPDATA%\\Quillmoor' ||
    fail "the shortcut does not start in %APPDATA%\\Quillmoor"
  [ -d "$(appdata_folder)/Quillmoor" ] || fail "the installer made no Quillmoor folder"
}

# The uninstaller as Add/Remove Programs runs QuietUninstallString: it copies
# itself into the temporary folder and returns at once; the copy does the
# work. Waits for the copy to end.
quiet_uninstall() {
  (cd "$run" && wine 'C:\Program Files\Chromaweave\uninstall.exe' /S >>"$work/wine.log" 2>&1) ||
    fail "the uninstaller did not start"
  uninstaller_ends
}

uninstaller_ends() {
  wait_until 60 prefix_idle 'Temp.~nsu.*Un\.exe' ||
    fail "the uninstaller's copy is still running after $(scaled 60) s"
}

expect_uninstalled() {
  local file
  for file in "${installed_files[@]}"; do [ ! -e "$file" ] || fail "the uninstaller left $file"; done
  wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its key"
  return 0
}

# --- the installer against what stands in its way ---------------------------------

# The state the installer and the uninstaller could change: every file of
# drive C (but the temporary folders) with its size, inode and change time,
# which any write moves on, and the uninstall key's values.
installed_state() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -printf '%p %s %i %C@\n' | sort)
  wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' || true
}

expect_unchanged() {  # expect_unchanged WHAT: the state is the one saved in $work/state-before.txt
  installed_state >"$work/state-after.txt"
  diff "$work/state-before.txt" "$work/state-after.txt" >"$work/state.diff" ||
    { head -20 "$work/state.diff"; fail "$1 changed something"; }
}

# The uninstaller in place (_?=), not as the copy of itself that returns at
# once, so that its status is seen; its switch, if any, comes first. A
# batch file passes the line as it stands: the folder after _?= is not
# quoted. Started in the background (pid); wait_exit gives the status.
start_uninstaller() {
  printf '@"C:\\Program Files\\Chromaweave\\uninstall.exe" %s_?=C:\\Program Files\\Chromaweave\r\n@exit /b %%errorlevel%%\r\n' \
    "${1:+$1 }" >"$run/uninstall.bat"
  (cd "$run" && exec wine cmd /c uninstall.bat >>"$work/wine.log" 2>&1) &
  pid=$!
}

start_installer() {  # the installer with the given switches, in the background (pid)
  (cd "$run" && exec wine "$CW_WINDOWS_INSTALLER" "$@" >>"$work/wine.log" 2>&1) &
  pid=$!
}

# press_on WINDOW KEY...: focuses WINDOW and sends it each key. The
# installer's pages and boxes take their keys as messages, in order.
press_on() {
  local win=$1
  shift
  focus_box "$win"
  xdotool key --window "$win" "$@"
}

# return_until WINDOW TITLE [OTHER]: Return on the installer's WINDOW, page
# after page (the default button: I Agree, Install, Uninstall), until a
# window titled TITLE (other than OTHER) shows; prints its id.
return_until() {
  local win=$1 title=$2 other=${3:-} found
  for _ in 1 2 3 4 5 6; do
    press_on "$win" Return
    found=$(find_other_window "$title" 5 "$other") && { echo "$found"; return 0; }
  done
  return 1
}

expect_refused() {  # expect_refused WHAT: the run ended with 2 and changed nothing
  [ "$exit_code" = 2 ] || fail "$1 ended with $exit_code, not 2"
  expect_unchanged "$1"
}

window_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }

# Answers a box with Cancel (Escape) and expects the run to end with 2,
# having changed nothing; keeps a screenshot of the box as NAME.png. With
# the installer's window given, that then shows why it stopped (kept as
# NAME-page.png) until its Close.
cancel_box() {
  local box=$1 name=$2 what=$3 page=${4:-}
  timeout "$(scaled 30)" import -window "$box" "$work/$name.png" && keep "$work/$name.png"
  press_on "$box" Escape
  wait_until 10 window_gone "$box" || fail "$what: Escape did not close the box"
  if [ -n "$page" ]; then
    # The page turns to say why it stopped, and its Close button takes the
    # default only then; nothing shown says when. A Return that came before
    # is nobody's, so Return is sent again while the run goes on (at most
    # three times); the status then says whether it stopped as it should.
    for _ in 1 2 3; do
      timeout "$(scaled 30)" import -window "$page" "$work/$name-page.png" && keep "$work/$name-page.png"
      press_on "$page" Return
      wait_until 5 ended && break
    done
  fi
  wait_exit 60
  expect_refused "$what, answered Cancel,"
}

# The header's icon in a screenshot at 192 DPI is the icon's own 64-pixel
# image over the header's white, every pixel within 1 %: not a smaller one
# scaled up (the 32-pixel one doubled differs in most of them). It is found
# in the header's right end.
expect_sharp_header_icon() {
  local shot=$1 width at x y differ
  convert "$wine_tests/../../assets/icons/chromaweave-64.png" -background white -flatten "$work/icon-64.png"
  width=$(convert "$shot" -format '%w' info:)
  convert "$shot" -crop "200x130+$((width - 200))+0" +repage "$work/header.png"
  # compare ends with 1 when the images differ at all.
  at=$({ compare -metric RMSE -subimage-search "$work/header.png" "$work/icon-64.png" null: 2>&1 || true; } |
    sed -n 's/.* @ \([0-9]*\),\([0-9]*\)$/\1 \2/p')
  read -r x y <<<"$at"
  [ -n "$x" ] || fail "no header icon found in $shot"
  convert "$work/header.png" -crop "64x64+$x+$y" +repage "$work/header-icon.png"
  differ=$(compare -metric AE -fuzz 1% "$work/header-icon.png" "$work/icon-64.png" null: 2>&1 || true)
  keep "$work/header-icon.png"
  say "header icon at 192 DPI: $differ of 4096 pixels differ from the 64-pixel icon by more than 1 %"
  [ "$differ" = 0 ] || fail "the header's icon at 192 DPI is not the 64-pixel one ($differ pixels differ)"
}

# expect_refusals WHAT WHEN NAME: the installer and the uninstaller, silent
# and with their windows, each refused with nothing changed: silent, status
# 2; with windows, a message (screenshots NAME-installer.png and
# NAME-uninstaller.png), then Cancel and 2. WHEN says when they stop:
# "start", before any page (a running Chromaweave), or "pages", after the
# installer's I Agree and Install and the uninstaller's Uninstall (a file
# in use).
expect_refusals() {
  local what=$1 when=$2 name=$3 tool title win box
  installed_state >"$work/state-before.txt"
  for tool in installer uninstaller; do
    if [ "$tool" = installer ]; then title='Chromaweave .* Setup.*'; else title='Chromaweave .* Uninstall.*'; fi
    "start_$tool" /S
    wait_exit 120
    expect_refused "the silent $tool $what"
    if [ "$tool" = uninstaller ]; then
      quiet_uninstall
      expect_unchanged "the uninstaller as Add/Remove Programs runs it $what"
    fi
    "start_$tool"
    win=
    if [ "$when" = pages ]; then
      win=$(find_window "$title" 60) || fail "the $tool showed no window"
      box=$(return_until "$win" "$title" "$win") || fail "the $tool said nothing $what"
    else
      box=$(find_window "$title" 60) || fail "the $tool said nothing $what"
    fi
    cancel_box "$box" "$name-$tool" "the $tool $what" "$win"
  done
  say "$what: the installer and the uninstaller, silent (status 2) or not (a message; Cancel, 2), changed nothing"
}
