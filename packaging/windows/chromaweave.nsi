; The Windows installer of Chromaweave, built by makensis (tools/package.sh,
; or the windows build's windows_packages target), which passes:
;   VERSION, EXE (chromaweave.exe), SCR (chromaweave.scr), LICENSE,
;   THIRD_PARTY, README, ICON, OUTFILE
; It installs the program into Program Files\Chromaweave and the screen
; saver into System32, where the desktop's screen saver settings list them,
; and registers an uninstaller that removes exactly what it installed. /S
; runs either without a window.

Unicode true
; A 64-bit installer, so that $SYSDIR and $PROGRAMFILES64 are the real
; System32 and Program Files, not the 32-bit views of them.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Chromaweave"

Name "Chromaweave ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Chromaweave"
BrandingText "Chromaweave ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Chromaweave"
VIAddVersionKey /LANG=1033 "CompanyName" "Quillmoor"
VIAddVersionKey /LANG=1033 "FileDescription" "Chromaweave installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "the Chromaweave authors, MIT licence"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${LICENSE}"

; Files in use cannot be replaced or removed: while Chromaweave runs (the
; program, the screen saver or its settings) nothing is touched. The user is
; asked to close it; in silent mode, or on Cancel, the run ends with nothing
; changed (exit status 2).
!macro REFUSE_WHILE_RUNNING
  retry:
    FindWindow $0 "Chromaweave" ""
    IntCmp $0 0 0 running running
    FindWindow $0 "ChromaweaveFullScreen" ""
    IntCmp $0 0 0 running running
    FindWindow $0 "#32770" "Chromaweave settings"
    IntCmp $0 0 free running running
  running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Chromaweave is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  free:
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

Section "Chromaweave" SEC_MAIN
  SetOutPath "$INSTDIR"
  File "/oname=chromaweave.exe" "${EXE}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=THIRD-PARTY.txt" "${THIRD_PARTY}"
  File "/oname=README.txt" "${README}"
  SetOutPath "$SYSDIR"
  File "/oname=chromaweave.scr" "${SCR}"

  ; The shortcut starts the program in its own folder (the working folder
  ; is the one of the last SetOutPath).
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Chromaweave.lnk" "$INSTDIR\chromaweave.exe" "" \
    "$INSTDIR\chromaweave.exe" 0 SW_SHOWNORMAL "" "Ambient art"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Chromaweave"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quillmoor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\chromaweave.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Add/Remove Programs reads it: the files this section holds.
  SectionGetSize ${SEC_MAIN} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

; Only what the installer put there: a file of the user's in the folder
; keeps the folder too.
Section "Uninstall"
  Delete "$SYSDIR\chromaweave.scr"
  Delete "$SMPROGRAMS\Chromaweave.lnk"
  Delete "$INSTDIR\chromaweave.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
