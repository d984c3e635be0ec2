; The example installer: installs a plug-in file of the Brimlet Manager and switches the manager's
; network listener on, stopping the manager around the copy and starting it again if it was
; running before. Build it from this folder with the BLAPI.dll and blctl.exe of its architecture:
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
; NSIS itself keeps 1 (cancelled by the user) and 2 (aborted by the script).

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
Var Attempt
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
Function .onInit
  ${BLAPI_Extract}
  ${BLAPI_Version} $Code $CodeName $Value
  IntOp $Value $Value >> 16
  ${If} $Code <> ${BL_OK}
  ${OrIf} $Value <> 1
    !insertmacro EXIT_WITH ${EXIT_NO_MANAGER_LINK} \
      "The installer's BLAPI.dll is not usable: $CodeName."
  ${EndIf}
FunctionEnd

; Stops the manager if it runs. A refused stop is tried again, STOP_ATTEMPTS times in all; then
; a silent installer gives up, and an interactive one asks the user to close the manager
; (Retry/Cancel), which a test run without a desktop cannot show.
Function StopManager
  ${BLAPI_IsRunning} $Code $CodeName
  DetailPrint "is the manager running: $CodeName"
  ${If} $Code = ${BL_ERR_NOT_RUNNING}
    Return
  ${ElseIf} $Code = ${BLAPI_ERR_TIMED_OUT}
    !insertmacro EXIT_WITH ${EXIT_MANAGER_HUNG} \
      "The Brimlet Manager does not answer. End it, then run the installer again."
  ${ElseIf} $Code <> ${BL_OK}
  ${AndIf} $Code <> ${BL_ERR_NOT_CONFIRMED}
    !insertmacro EXIT_WITH ${EXIT_NO_MANAGER_LINK} "The Brimlet Manager cannot be asked: $CodeName."
  ${EndIf}
  again:
  StrCpy $Attempt 1
  ${Do}
    ${BLAPI_Stop} $Code $CodeName $LastError
    DetailPrint "stop the manager (attempt $Attempt): $CodeName, last error $LastError"
    ${If} $Code = ${BL_OK}
      Return
    ${ElseIf} $Code = ${BLAPI_ERR_TIMED_OUT}
      !insertmacro EXIT_WITH ${EXIT_MANAGER_HUNG} \
        "The Brimlet Manager does not answer. End it, then run the installer again."
    ${ElseIf} $Code <> ${BL_ERR_STOP_FAILED}
      !insertmacro EXIT_WITH ${EXIT_NO_MANAGER_LINK} \
        "The Brimlet Manager cannot be asked: $CodeName."
    ${EndIf}
    ${If} $Attempt >= ${STOP_ATTEMPTS}
      ${ExitDo}
    ${EndIf}
    IntOp $Attempt $Attempt + 1
    Sleep ${STOP_DELAY_MS}
  ${Loop}
  IfSilent refused
  MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL \
    "The Brimlet Manager did not close. Close it yourself, then choose Retry." IDRETRY again
  refused:
  SetErrorLevel ${EXIT_STOP_REFUSED}
  Quit
FunctionEnd

Section "Plug-in"
  Call StopManager
  StrCpy $ExitCode 0

  ClearErrors
  SetOutPath "$INSTDIR"
  File example-plugin.ini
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

  ${BLAPI_RestartIfWasRunning} 0 $Code $CodeName $LastError
  DetailPrint "start the manager again if it was running: $CodeName, last error $LastError"
  ${If} $Code <> ${BL_OK}
  ${AndIf} $ExitCode = 0
    StrCpy $ExitCode ${EXIT_NOT_RESTARTED}
  ${EndIf}
  SetErrorLevel $ExitCode
SectionEnd
