; Every step of blapi.nsh once, each printed on standard output as one line, "STEP: NAME CODE
; LASTERROR [VALUE]", for the kit's case file beside this one to check: the names and codes of
; blapi.h, blctl's statuses mapped to the header's own codes, the last errors where blapi.h
; promises them, and every register kept. The time limits are short, so that a hung manager
; costs a few seconds (the stop's is above the library's wait for the window).
;   makensis [-DX64] -DBLAPI_BIN=... -DBLAPI_INCLUDE=... -DOUTFILE=... steps.nsi
; Arguments (after /S): no-blctl or no-library remove that file from $PLUGINSDIR first;
; "retry /tries=N /delay=MS" runs ${BLAPI_StopWithRetry} alone (then the restart); "uninstaller"
; writes the program's uninstaller and runs it in place (_?=), where un.onInit extracts the files
; and the uninstall section runs the retry with 2 tries 100 ms apart and then every step, as the
; installer does: its lines are printed after the installer's.

!ifdef X64
  Target amd64-unicode
!else
  Unicode true
!endif
!define BLAPI_STATUS_SECONDS 2
!define BLAPI_STOP_SECONDS 8  ; above the library's wait of about 6 s for the window to go
!define BLAPI_START_SECONDS 5
!define BLAPI_SWITCH_SECONDS 2
!addincludedir "${BLAPI_INCLUDE}"
!include blapi.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "blapi.nsh steps"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent

Var Out
Var Code
Var CodeName
Var LastError
Var Value
Var Tries
Var Delay
Var Line
Var Lines

; The kit gives the program its output file as standard output.
!macro PRINT TEXT
  FileWrite $Out "${TEXT}$\r$\n"
!macroend

; Known values in the registers the steps must keep, and a line naming any that changed.
!macro SET_REGISTERS
  StrCpy $0 r0
  StrCpy $1 r1
  StrCpy $2 r2
  StrCpy $3 r3
  StrCpy $4 r4
  StrCpy $5 r5
  StrCpy $6 r6
  StrCpy $7 r7
  StrCpy $8 r8
  StrCpy $9 r9
  StrCpy $R0 R0
  StrCpy $R1 R1
  StrCpy $R2 R2
  StrCpy $R3 R3
  StrCpy $R4 R4
  StrCpy $R5 R5
  StrCpy $R6 R6
  StrCpy $R7 R7
  StrCpy $R8 R8
  StrCpy $R9 R9
!macroend
!macro CHECK_REGISTER REGISTER VALUE
  StrCmpS ${REGISTER} ${VALUE} +2
  !insertmacro PRINT "register ${VALUE} changed: ${REGISTER}"
!macroend

; Every step once, each printed, with every register checked after them.
!macro STEPS
  !insertmacro SET_REGISTERS
  ${BLAPI_Version} $Code $CodeName $Value
  !insertmacro PRINT "version: $CodeName $Code $Value"
  ${BLAPI_ReadListener} local $Code $CodeName $Value $LastError
  !insertmacro PRINT "read local: $CodeName $Code $LastError $Value"
  ${BLAPI_ReadListener} serial $Code $CodeName $Value $LastError
  !insertmacro PRINT "read serial: $CodeName $Code $LastError"
  ${BLAPI_IsRunning} $Code $CodeName
  !insertmacro PRINT "is running: $CodeName $Code"
  ${BLAPI_Stop} $Code $CodeName $LastError
  !insertmacro PRINT "stop: $CodeName $Code $LastError, was running $BLAPI_WasRunning"
  ${BLAPI_SwitchListener} network on $Code $CodeName $LastError
  !insertmacro PRINT "switch network on: $CodeName $Code $LastError"
  ${BLAPI_SwitchListener} serial on $Code $CodeName $LastError
  !insertmacro PRINT "switch serial on: $CodeName $Code $LastError"
  ${BLAPI_ReadListener} network $Code $CodeName $Value $LastError
  !insertmacro PRINT "read network: $CodeName $Code $LastError $Value"
  ${BLAPI_RestartIfWasRunning} ${LAUNCH_FLAG_V} $Code $CodeName $LastError
  !insertmacro PRINT "restart if it was running: $CodeName $Code $LastError"
  ${BLAPI_ResultName} 0x1000000B $CodeName
  !insertmacro PRINT "name of 0x1000000B: $CodeName"
  ${BLAPI_ResultName} 0x20000007 $CodeName
  !insertmacro PRINT "name of 0x20000007: $CodeName"
  !insertmacro CHECK_REGISTERS
!macroend

; The stop with tries, then the restart, each printed, with every register checked after them.
!macro RETRY_STEPS TRIES DELAY_MS
  !insertmacro SET_REGISTERS
  ${BLAPI_StopWithRetry} `${TRIES}` `${DELAY_MS}` $Code $CodeName $LastError
  !insertmacro PRINT "stop with retry: $CodeName $Code $LastError, tries $BLAPI_StopTries, was running $BLAPI_WasRunning"
  ${BLAPI_RestartIfWasRunning} 0 $Code $CodeName $LastError
  !insertmacro PRINT "restart if it was running: $CodeName $Code $LastError"
  !insertmacro CHECK_REGISTERS
!macroend

!macro CHECK_REGISTERS
  !insertmacro CHECK_REGISTER $0 r0
  !insertmacro CHECK_REGISTER $1 r1
  !insertmacro CHECK_REGISTER $2 r2
  !insertmacro CHECK_REGISTER $3 r3
  !insertmacro CHECK_REGISTER $4 r4
  !insertmacro CHECK_REGISTER $5 r5
  !insertmacro CHECK_REGISTER $6 r6
  !insertmacro CHECK_REGISTER $7 r7
  !insertmacro CHECK_REGISTER $8 r8
  !insertmacro CHECK_REGISTER $9 r9
  !insertmacro CHECK_REGISTER $R0 R0
  !insertmacro CHECK_REGISTER $R1 R1
  !insertmacro CHECK_REGISTER $R2 R2
  !insertmacro CHECK_REGISTER $R3 R3
  !insertmacro CHECK_REGISTER $R4 R4
  !insertmacro CHECK_REGISTER $R5 R5
  !insertmacro CHECK_REGISTER $R6 R6
  !insertmacro CHECK_REGISTER $R7 R7
  !insertmacro CHECK_REGISTER $R8 R8
  !insertmacro CHECK_REGISTER $R9 R9
!macroend

Section
  System::Call 'kernel32::GetStdHandle(i -11) p .s'
  Pop $Out
  ${BLAPI_Extract}
  ${GetParameters} $Value
  ${If} $Value == "/S no-blctl"
    Delete "$PLUGINSDIR\blctl.exe"
  ${ElseIf} $Value == "/S no-library"
    Delete "$PLUGINSDIR\BLAPI.dll"
  ${EndIf}

  StrCpy $Line $Value 8
  ${If} $Line == "/S retry"
    ${GetOptions} $Value "/tries=" $Tries
    ${GetOptions} $Value "/delay=" $Delay
    !insertmacro RETRY_STEPS $Tries $Delay
  ${ElseIf} $Value == "/S uninstaller"
    ; Run in place (_?=): a plain run would copy itself to %TEMP%, start the copy and exit at once.
    CreateDirectory "$PLUGINSDIR\un"
    WriteUninstaller "$PLUGINSDIR\uninstall.exe"
    ExecWait '"$PLUGINSDIR\uninstall.exe" /S _?=$PLUGINSDIR\un' $Code
    !insertmacro PRINT "uninstaller exit: $Code"
    FileOpen $Lines "$PLUGINSDIR\un\steps.txt" r
    ${Do}
      ClearErrors
      FileRead $Lines $Line
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      FileWrite $Out "uninstaller $Line"
    ${Loop}
    FileClose $Lines
  ${Else}
    !insertmacro STEPS
  ${EndIf}
  !insertmacro PRINT "done"
SectionEnd

Function un.onInit
  ${BLAPI_Extract}
FunctionEnd

; The steps in an uninstaller, in an un. function: the lines go to a file beside it, which the
; installer prints.
Function un.Steps
  !insertmacro RETRY_STEPS 2 100
  !insertmacro STEPS
FunctionEnd

Section "Uninstall"
  FileOpen $Out "$INSTDIR\steps.txt" w
  Call un.Steps
  !insertmacro PRINT "un.done"
  FileClose $Out
SectionEnd
