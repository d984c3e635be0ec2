; The example installer: installs a plug-in file of the Brimlet Manager and switches the manager's
; network listener on, stopping the manager around the copy and starting it again if it was
; running before; its uninstaller (uninstall.exe in the installed folder) removes the file around
; a stop and a start likewise. Build it from this folder with the BLAPI.dll and blctl.exe of its
; architecture:
;
;   makensis -DBLAPI_BIN=/path/to/blapi/x86/bin -DBLAPI_INCLUDE=/path/to/blapi/x86/include \
;            -DOUTFILE=/tmp/example-installer-x86.exe installer.nsi
;   makensis -DX64 -DBLAPI_BIN=/path/to/blapi/x64/bin ... installer.nsi   (a 64-bit installer)
;
; Run silently, "example-installer.exe /S /D=C:\Plugins\Example", it exits with:
;   0  installed; the manager runs again if it was running before
;   3  the manager refused to stop, STOP_ATTEMPTS times STOP_DELAY_MS apart (interactively: the
;      user chose Cancel); nothing was changed
;   4  the manager did not answer within its time limit (it may be hung); nothing was changed
;   5  the manager could not be asked (blctl.exe or BLAPI.dll failed, or the BLAPI.dll packed is
;      not of interface version 1); nothing was changed
;   6  installed and the listener switched, but the manager, which was running before, could
;      not be started again
;   7  installed, but the network listener could not be switched on (the manager is started
;      again all the same if it was running)
;   8  the plug-in file could not be copied (the manager is started again all the same)
;   9  the manager took the quit but its window stayed, STOP_ATTEMPTS times (interactively: the
;      user chose Cancel); nothing was changed
; NSIS itself keeps 1 (cancelled by the user) and 2 (aborted by the script). The uninstaller,
; run silently in place, "uninstall.exe /S _?=C:\Plugins\Example", exits with the same codes: 0
; removed, 3, 4, 5 and 9 nothing removed, 6 removed but the manager not started again, 8 the
; plug-in file could not be removed (the manager started again all the same). It leaves the
; listener as it is: another plug-in may need it.

!ifdef X64
  Target amd64-unicode
!else
  Unicode true
!endif

!ifdef BLAPI_INCLUDE
  !addincludedir "${BLAPI_INCLUDE}"
!endif
!include blapi.nsh
!include LogicLib.nsh

; How often a refused stop is tried, and how long the installer waits between tries.
!define STOP_ATTEMPTS 3
!define STOP_DELAY_MS 1000

!define EXIT_STOP_REFUSED 3
!define EXIT_MANAGER_HUNG 4
!define EXIT_NO_MANAGER_LINK 5
!define EXIT_NOT_RESTARTED 6
!define EXIT_LISTENER_NOT_SWITCHED 7
!define EXIT_NOT_COPIED 8
!define EXIT_WINDOW_STAYED 9

!ifndef OUTFILE
  !define OUTFILE example-installer.exe
!endif

Name "Example plug-in"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Example plug-in"
RequestExecutionLevel user
ShowInstDetails show

Page directory
Page instfiles

Var Code
Var CodeName
Var LastError
Var ExitCode
Var Value

; Ends the installer with CODE, changing nothing more; in a silent run that is all the user
; gets, interactively a message too.
!macro EXIT_WITH CODE MESSAGE
  IfSilent +2
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}"
  SetErrorLevel ${CODE}
  Quit
!macroend

; The BLAPI.dll packed must be of interface version 1.x (major version in the high 16 bits).
!macro CHECK_LIBRARY PROGRAM
  ${BLAPI_Extract}
  ${BLAPI_Version} $Code $CodeName $Value
  IntOp $Value $Value >> 16
  ${If} $Code <> ${BL_OK}
  ${OrIf} $Value <> 1
    !insertmacro EXIT_WITH ${EXIT_NO_MANAGER_LINK} \
      "The ${PROGRAM}'s BLAPI.dll is not usable: $CodeName."
  ${EndIf}
!macroend

; Stops the manager if it runs. A stop the manager refuses, or whose window stays, is tried
; STOP_ATTEMPTS times in all; then a silent run gives up, and an interactive one asks the user to
; close the manager (Retry/Cancel), which a test run without a desktop cannot show. The installer
; and the uninstaller each have a copy (StopManager, un.StopManager); PROGRAM names the one to run
; again in a message.
!macro STOP_MANAGER PROGRAM
  ${BLAPI_IsRunning} $Code $CodeName
  DetailPrint "is the manager running: $CodeName"
  ${If} $Code = ${BL_ERR_NOT_RUNNING}
    Return
  ${ElseIf} $Code = ${BLAPI_ERR_TIMED_OUT}
    !insertmacro EXIT_WITH ${EXIT_MANAGER_HUNG} \
      "The Brimlet Manager does not answer. End it, then run the ${PROGRAM} again."
  ${ElseIf} $Code <> ${BL_OK}
  ${AndIf} $Code <> ${BL_ERR_NOT_CONFIRMED}
    !insertmacro EXIT_WITH ${EXIT_NO_MANAGER_LINK} "The Brimlet Manager cannot be asked: $CodeName."
  ${EndIf}
  again:
  ; One line in the details for each try; a try that runs out of its time is not repeated.
  ${BLAPI_StopWithRetry} ${STOP_ATTEMPTS} ${STOP_DELAY_MS} $Code $CodeName $LastError
  DetailPrint "stop the manager ($BLAPI_StopTries tries): $CodeName, last error $LastError"
  ${If} $Code = ${BL_OK}
    Return
  ${ElseIf} $Code = ${BLAPI_ERR_TIMED_OUT}
    !insertmacro EXIT_WITH ${EXIT_MANAGER_HUNG} \
      "The Brimlet Manager does not answer. End it, then run the ${PROGRAM} again."
  ${ElseIf} $Code = ${BLAPI_ERR_STOP_REFUSED}
    StrCpy $ExitCode ${EXIT_STOP_REFUSED}
  ${ElseIf} $Code = ${BLAPI_ERR_WINDOW_STAYED}
    StrCpy $ExitCode ${EXIT_WINDOW_STAYED}
  ${Else}
    !insertmacro EXIT_WITH ${EXIT_NO_MANAGER_LINK} "The Brimlet Manager cannot be asked: $CodeName."
  ${EndIf}
  IfSilent gave_up
  MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL \
    "The Brimlet Manager did not close. Close it yourself, then choose Retry." IDRETRY again
  gave_up:
  SetErrorLevel $ExitCode
  Quit
!macroend

; Starts the manager again if it was running before; when it cannot, the exit code becomes 6
; unless it names another failure already.
!macro RESTART_MANAGER
  ${BLAPI_RestartIfWasRunning} 0 $Code $CodeName $LastError
  DetailPrint "start the manager again if it was running: $CodeName, last error $LastError"
  ${If} $Code <> ${BL_OK}
  ${AndIf} $ExitCode = 0
    StrCpy $ExitCode ${EXIT_NOT_RESTARTED}
  ${EndIf}
!macroend

Function .onInit
  !insertmacro CHECK_LIBRARY installer
FunctionEnd

Function StopManager
  !insertmacro STOP_MANAGER installer
FunctionEnd

Section "Plug-in"
  Call StopManager
  StrCpy $ExitCode 0

  ClearErrors
  SetOutPath "$INSTDIR"
  File example-plugin.ini
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    StrCpy $ExitCode ${EXIT_NOT_COPIED}
  ${Else}
    ${BLAPI_SwitchListener} network on $Code $CodeName $LastError
    DetailPrint "switch the network listener on: $CodeName, last error $LastError"
    ${If} $Code = ${BL_OK}
      ; Read back from the settings, as the manager will read it when it starts.
      ${BLAPI_ReadListener} network $Code $CodeName $Value $LastError
      DetailPrint "read it back: $CodeName, $Value"
    ${EndIf}
    ${If} $Code <> ${BL_OK}
    ${OrIf} $Value <> 1
      StrCpy $ExitCode ${EXIT_LISTENER_NOT_SWITCHED}
    ${EndIf}
  ${EndIf}

  !insertmacro RESTART_MANAGER
  SetErrorLevel $ExitCode
SectionEnd

; The uninstaller packs its own BLAPI.dll and blctl.exe and unpacks them into its own
; $PLUGINSDIR.
Function un.onInit
  !insertmacro CHECK_LIBRARY uninstaller
FunctionEnd

Function un.StopManager
  !insertmacro STOP_MANAGER uninstaller
FunctionEnd

Section "Uninstall"
  Call un.StopManager
  StrCpy $ExitCode 0

  ClearErrors
  Delete "$INSTDIR\example-plugin.ini"
  ${If} ${Errors}
    StrCpy $ExitCode ${EXIT_NOT_COPIED}
  ${EndIf}
  ; Run from this folder in place (_?=), the uninstaller cannot remove itself, nor the folder.
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  !insertmacro RESTART_MANAGER
  SetErrorLevel $ExitCode
SectionEnd
