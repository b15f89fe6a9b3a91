; The Windows installer of Chromaweave, built by makensis (tools/package.sh,
; or the windows build's windows_packages target), which passes:
;   VERSION, COPYRIGHT (LICENSE's copyright line), EXE (chromaweave.exe),
;   SCR (chromaweave.scr), LICENSE, THIRD_PARTY, README, ICON, OUTFILE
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

!include MUI2.nsh
!include LogicLib.nsh
!include nsDialogs.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Chromaweave"
; The status of a run that changed nothing because something stood in the
; way (a running Chromaweave, a file that cannot be replaced or removed).
!define REFUSED 2

Name "Chromaweave ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Chromaweave"
BrandingText "Chromaweave ${VERSION}"
; The last page is ours (finish_page): the file list needs no Next.
AutoCloseWindow true
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Chromaweave"
VIAddVersionKey /LANG=1033 "CompanyName" "Quillmoor"
VIAddVersionKey /LANG=1033 "FileDescription" "Chromaweave installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

; The header shows the icon at its control's size for the display's DPI
; (32, 40, 48, 64 pixels at 100 to 200 %), which the icon holds each of.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
Page custom finish_page finish_page_leave
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; What the installer puts where, and so what the uninstaller removes: each
; path is handed to FUNCTION on the stack.
!macro FOR_EACH_INSTALLED_FILE FUNCTION
  !insertmacro CALL_WITH ${FUNCTION} "$INSTDIR\chromaweave.exe"
  !insertmacro CALL_WITH ${FUNCTION} "$INSTDIR\LICENSE.txt"
  !insertmacro CALL_WITH ${FUNCTION} "$INSTDIR\THIRD-PARTY.txt"
  !insertmacro CALL_WITH ${FUNCTION} "$INSTDIR\README.txt"
  !insertmacro CALL_WITH ${FUNCTION} "$SYSDIR\chromaweave.scr"
  !insertmacro CALL_WITH ${FUNCTION} "$SMPROGRAMS\Chromaweave.lnk"
  !insertmacro CALL_WITH ${FUNCTION} "$INSTDIR\uninstall.exe"
!macroend
!macro CALL_WITH FUNCTION ARGUMENT
  Push "${ARGUMENT}"
  Call ${FUNCTION}
!macroend

; The functions both halves need: the uninstaller's own are the un. ones.
!macro SHARED_FUNCTIONS UN

; Pushes the file name of a running Chromaweave (the program, or the screen
; saver in any of its modes: full screen, the preview inside the screen
; saver settings, its settings dialog), or "" when none runs. The processes
; are asked, not their windows: the preview is a child window of another
; program, which no search for top-level windows finds.
Function ${UN}running_chromaweave
  Push $0
  Push $1
  Push $2
  Push $4
  Push $3
  StrCpy $3 ""
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'  ; TH32CS_SNAPPROCESS
  ; Without a snapshot nothing is known here; the check of every file
  ; before it is written still stops at one in use.
  ${If} $0 P<> -1
    ; PROCESSENTRY32W as the 64-bit kernel32 has it: 568 bytes, dwSize
    ; first, the file name (260 UTF-16 units) at byte 44.
    System::Alloc 568
    Pop $1
    System::Call '*$1(i 568)'
    System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${DoWhile} $2 <> 0
      IntPtrOp $4 $1 + 44
      System::Call '*$4(&w260 .r4)'
      ${If} $4 == "chromaweave.exe"
      ${OrIf} $4 == "chromaweave.scr"
        StrCpy $3 $4
        ${Break}
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${Loop}
    System::Free $1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  ; The result in place of the saved registers, each restored.
  Exch $3
  Exch
  Pop $4
  Exch
  Pop $2
  Exch
  Pop $1
  Exch
  Pop $0
FunctionEnd

; Files in use cannot be replaced or removed: while Chromaweave runs nothing
; is touched. The user is asked to close it; in silent mode, or on Cancel,
; the run ends with nothing changed.
Function ${UN}refuse_while_running
  Push $0
  ${Do}
    Call ${UN}running_chromaweave
    Pop $0
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    ${If} $0 == "chromaweave.scr"
      StrCpy $0 "The Chromaweave screen saver is running: full screen, as the preview in the screen saver settings, or as its own settings.$\r$\n$\r$\nClose it (and the screen saver settings), then choose Retry. Cancel leaves everything as it is."
    ${Else}
      StrCpy $0 "Chromaweave is running.$\r$\n$\r$\nClose it, then choose Retry. Cancel leaves everything as it is."
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION $0 /SD IDCANCEL IDRETRY`
      SetErrorLevel ${REFUSED}
      Quit
    ${EndIf}
  ${Loop}
  Pop $0
FunctionEnd

; Stops, with nothing changed yet, at a file that exists and cannot be
; opened for writing: held open by another program, or not ours to write.
; Asks the user to free it; in silent mode, or on Cancel, the run ends.
Function ${UN}check_replaceable
  Exch $0
  Push $1
  ${Do}
    ; The program running this check can always leave its own file alone.
    ${IfNot} ${FileExists} $0
    ${OrIf} $0 == $EXEPATH
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $1 $0 a
    ${IfNot} ${Errors}
      FileClose $1
      ${Break}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 cannot be changed: another program has it open, or it is write-protected.$\r$\n$\r$\nClose that program, then choose Retry. Cancel leaves everything as it is." /SD IDCANCEL IDRETRY`
      SetDetailsView show
      DetailPrint "Cannot change $0: nothing was changed."
      SetErrorLevel ${REFUSED}
      Abort
    ${EndIf}
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

!macroend
!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

; A file the installer could not write, though it could a moment before:
; said plainly, and the run ends as failed rather than as done.
Function write_failed
  Exch $0
  ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$0 could not be written: another program has it open, or the disk refused it.$\r$\n$\r$\nChoose Retry to try again, or Cancel to stop; Chromaweave is then not completely installed." /SD IDCANCEL IDRETRY`
    SetDetailsView show
    DetailPrint "Could not write $0: Chromaweave is not completely installed."
    SetErrorLevel ${REFUSED}
    Abort
  ${EndIf}
  Pop $0
FunctionEnd

; File, but a file that cannot be written is the user's to hear of.
!macro INSTALL_FILE NAME SOURCE
  ${Do}
    ClearErrors
    File "/oname=${NAME}" "${SOURCE}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Push "$OUTDIR\${NAME}"
    Call write_failed
  ${Loop}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  Call refuse_while_running
FunctionEnd

Section "Chromaweave" SEC_MAIN
  ; Everything that would be replaced, first: a file in use stops the run
  ; before anything is written.
  !insertmacro FOR_EACH_INSTALLED_FILE check_replaceable

  ; No Abort/Retry/Ignore box of the installer's own: INSTALL_FILE says
  ; what failed.
  SetOverwrite try
  SetOutPath "$INSTDIR"
  !insertmacro INSTALL_FILE chromaweave.exe "${EXE}"
  !insertmacro INSTALL_FILE LICENSE.txt "${LICENSE}"
  !insertmacro INSTALL_FILE THIRD-PARTY.txt "${THIRD_PARTY}"
  !insertmacro INSTALL_FILE README.txt "${README}"
  SetOutPath "$SYSDIR"
  !insertmacro INSTALL_FILE chromaweave.scr "${SCR}"

  ; The shortcut starts the program in the user's own Quillmoor folder,
  ; whose settings.ini the screen saver and its settings share: the folder
  ; is written unexpanded, so it is each user's own. It is made here for the
  ; user who installs; the working folder of a shortcut is $OUTDIR.
  SetShellVarContext current
  CreateDirectory "$APPDATA\Quillmoor"
  SetShellVarContext all
  StrCpy $OUTDIR "%APPDATA%\Quillmoor"
  ${Do}
    ClearErrors
    CreateShortcut "$SMPROGRAMS\Chromaweave.lnk" "$INSTDIR\chromaweave.exe" "" \
      "$INSTDIR\chromaweave.exe" 0 SW_SHOWNORMAL "" "Ambient art"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Push "$SMPROGRAMS\Chromaweave.lnk"
    Call write_failed
  ${Loop}

  ${Do}
    ClearErrors
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Push "$INSTDIR\uninstall.exe"
    Call write_failed
  ${Loop}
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

; The last page: what was installed, and the two things a user does next.
Var open_saver_settings
Var run_program
Function finish_page
  !insertmacro MUI_HEADER_TEXT "Chromaweave is installed" \
    "The program and its screen saver are ready."
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^Name) Setup: Completed"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 48u \
    "Chromaweave is in the Start menu.$\r$\n$\r$\nThe screen saver is installed too: choose Chromaweave in the screen saver settings to use it. Its Settings button there chooses the picture's shape, the full-screen size and the motion.$\r$\n$\r$\nREADME.txt in $INSTDIR tells more."
  Pop $0
  ${NSD_CreateCheckbox} 0 60u 100% 12u "Open the screen saver &settings"
  Pop $open_saver_settings
  ${NSD_Check} $open_saver_settings
  ${NSD_CreateCheckbox} 0 76u 100% 12u "&Run Chromaweave"
  Pop $run_program
  ; Nothing is left to go back to or to cancel.
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:&Finish"
  GetDlgItem $0 $HWNDPARENT 3
  EnableWindow $0 0
  GetDlgItem $0 $HWNDPARENT 2
  EnableWindow $0 0
  nsDialogs::Show
FunctionEnd

Function finish_page_leave
  ${NSD_GetState} $open_saver_settings $0
  ${If} $0 == ${BST_CHECKED}
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
  ${EndIf}
  ; As the Start menu starts it: the shortcut says where.
  ${NSD_GetState} $run_program $0
  ${If} $0 == ${BST_CHECKED}
    ExecShell "open" "$SMPROGRAMS\Chromaweave.lnk"
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.refuse_while_running
FunctionEnd

; Removes one installed file, or says which one it could not. The
; uninstaller normally runs as a copy of itself in the temporary folder;
; run in place (_?=), its own file goes at the next start.
Function un.delete_installed
  Exch $0
  ${If} $0 == $EXEPATH
    Delete /REBOOTOK $0
    RMDir /REBOOTOK "$INSTDIR"
    Pop $0
    Return
  ${EndIf}
  ${Do}
    ClearErrors
    Delete $0
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$0 could not be removed: another program has it open.$\r$\n$\r$\nClose that program, then choose Retry. Cancel stops here; the uninstaller can be run again." /SD IDCANCEL IDRETRY`
      SetDetailsView show
      DetailPrint "Could not remove $0: Chromaweave is not completely removed."
      SetErrorLevel ${REFUSED}
      Abort
    ${EndIf}
  ${Loop}
  Pop $0
FunctionEnd

; Only what the installer put there: a file of the user's in the folder
; keeps the folder too. Every file is checked before the first goes, and
; the uninstaller and its key go last, so a run that stops half-way can be
; run again.
Section "Uninstall"
  !insertmacro FOR_EACH_INSTALLED_FILE un.check_replaceable
  !insertmacro FOR_EACH_INSTALLED_FILE un.delete_installed
  RMDir "$INSTDIR"
  ; The Quillmoor folder the installer made, unless it holds settings now.
  SetShellVarContext current
  RMDir "$APPDATA\Quillmoor"
  SetShellVarContext all
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
