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
  # program's folder.
  strings -el "$start_menu/Chromaweave.lnk" | grep -qx 'C:\\Program Files\\Chromaweave' ||
    fail "the shortcut starts in no folder of the program's"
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
