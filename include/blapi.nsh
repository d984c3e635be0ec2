; blapi.nsh: the Brimlet Manager's steps for NSIS installers, through BLAPI.dll and blctl.exe.
;
; An installer that copies files the manager uses stops the manager first, changes what it must,
; and starts the manager again if it was running before. This header gives those steps as
; macros; each leaves its result code (the BL_ codes of blapi.h, or the BLAPI_ERR_ codes below),
; its result name, and, where blapi.h promises one, the system's last error:
;
;   ${BLAPI_Extract}                                 put BLAPI.dll and blctl.exe in $PLUGINSDIR
;   ${BLAPI_Version}          CODE NAME VERSION      the DLL's interface version (sends nothing)
;   ${BLAPI_IsRunning}        CODE NAME              does the manager run and answer?
;   ${BLAPI_Stop}             CODE NAME LASTERROR    stop it (BL_OK at once when none runs)
;   ${BLAPI_StopWithRetry}    TRIES DELAY_MS CODE NAME LASTERROR
;                                                    stop it, trying again DELAY_MS apart while
;                                                    the quit is refused or the window stays
;   ${BLAPI_Start}            FLAGS CODE NAME LASTERROR
;                                                    start it with the switches FLAGS selects
;   ${BLAPI_RestartIfWasRunning} FLAGS CODE NAME LASTERROR
;                                                    start it if ${BLAPI_Stop} found it running
;   ${BLAPI_SwitchListener}   TYPE STATE CODE NAME LASTERROR
;                                                    TYPE local|modem|network, STATE on|off
;   ${BLAPI_ReadListener}     TYPE CODE NAME STATE LASTERROR
;                                                    the stored flag (sends nothing)
;   ${BLAPI_ResultName}       CODE NAME              the name of any code below
;
; CODE, NAME, VERSION, STATE and LASTERROR are variables the macro writes ($0, $R1, a Var of
; yours); every other register keeps its value. CODE is written in decimal (BL_ERR_STOP_FAILED is
; 268435462); compare it as a number: ${If} $0 = ${BL_ERR_STOP_FAILED}. LASTERROR is 0 where
; blapi.h promises nothing (after BL_OK, BL_ERR_NOT_RUNNING and BL_ERR_NOT_CONFIRMED, and after
; the BLAPI_ERR_ codes but the two of a stop, which keep the stop's 4320 and 1460).
;
; No step waits without a bound. A System::Call into BLAPI.dll waits as long as the manager's
; window procedure does, and nsExec's own /TIMEOUT counts only the time without output, so every
; step that sends to the manager runs blctl.exe, which ends its call after a time limit of its
; own (--timeout) and exits; nsExec's limit stands behind it, 15 s longer, in case blctl.exe
; itself does not end. The limits, in seconds, may be defined before this header is included:
;
;   BLAPI_STATUS_SECONDS   10   ${BLAPI_IsRunning}
;   BLAPI_STOP_SECONDS     20   ${BLAPI_Stop}, each try of ${BLAPI_StopWithRetry}: the library
;                               waits about 6 s for the window to go
;   BLAPI_START_SECONDS   150   ${BLAPI_Start}, ${BLAPI_RestartIfWasRunning}: the library waits
;                               up to about 120 s for the window to appear
;   BLAPI_SWITCH_SECONDS   10   ${BLAPI_SwitchListener}
;
; A step that ran out of its time gives BLAPI_ERR_TIMED_OUT: the manager may be hung, and is left
; as it is (its process still runs). Only ${BLAPI_Version} and ${BLAPI_ReadListener} call
; BLAPI.dll directly, by its full path, since they send nothing and return at once.
;
; Before including this header, define BLAPI_BIN as the folder that holds the BLAPI.dll and
; blctl.exe of the installer's architecture (x86\bin for an installer of the default target,
; x64\bin for Target amd64-unicode): ${BLAPI_Extract} packs both into the installer and unpacks
; them into $PLUGINSDIR, where the other steps find them. Call it once, in .onInit or before the
; first step.
;
; The steps serve an uninstaller as they are, in its un. functions and its sections: each is a
; macro, and Util.nsh's artificial functions place a copy of their code in the uninstaller apart
; from the installer's, so there are no un. forms to call. Call ${BLAPI_Extract} in un.onInit
; too: it packs BLAPI.dll and blctl.exe into the uninstaller as well and unpacks them into the
; uninstaller's own $PLUGINSDIR.

!ifndef BLAPI_NSH
!define BLAPI_NSH

!include LogicLib.nsh
!include Util.nsh

!ifndef BLAPI_STATUS_SECONDS
  !define BLAPI_STATUS_SECONDS 10
!endif
!ifndef BLAPI_STOP_SECONDS
  !define BLAPI_STOP_SECONDS 20
!endif
!ifndef BLAPI_START_SECONDS
  !define BLAPI_START_SECONDS 150
!endif
!ifndef BLAPI_SWITCH_SECONDS
  !define BLAPI_SWITCH_SECONDS 10
!endif

; The result codes of blapi.h, with the same names and values (a test holds them in step), then
; the header's own, for what went wrong around the call rather than in it: they have bit 29 set,
; and no BL_ code does.
!macro BLAPI_RESULT_CODES_ EACH
  !insertmacro ${EACH} BL_OK 0x00000000
  !insertmacro ${EACH} BL_ERR_NOT_RUNNING 0x10000001
  !insertmacro ${EACH} BL_ERR_BAD_CONN_TYPE 0x10000002
  !insertmacro ${EACH} BL_ERR_NOT_CONFIRMED 0x10000003
  !insertmacro ${EACH} BL_ERR_SETTING_WRITE 0x10000004
  !insertmacro ${EACH} BL_ERR_BAD_APP_ACTION 0x10000005
  !insertmacro ${EACH} BL_ERR_STOP_FAILED 0x10000006
  !insertmacro ${EACH} BL_ERR_NO_PATH 0x10000007
  !insertmacro ${EACH} BL_ERR_LAUNCH_FAILED 0x10000008
  !insertmacro ${EACH} BL_ERR_BAD_CONN_STATE 0x10000009
  !insertmacro ${EACH} BL_ERR_NULL_ARG 0x1000000A
  ; The step's time limit ran out: the manager may be hung (blctl.exe exited 124).
  !insertmacro ${EACH} BLAPI_ERR_TIMED_OUT 0x20000001
  ; blctl.exe could not be run: ${BLAPI_Extract} was not called, or the file cannot be started.
  !insertmacro ${EACH} BLAPI_ERR_NO_BLCTL 0x20000002
  ; blctl.exe could not load BLAPI.dll, or found it is not the library (it exited 5).
  !insertmacro ${EACH} BLAPI_ERR_NO_LIBRARY 0x20000003
  ; A step was given a TYPE, STATE or FLAGS it does not take: nothing was called.
  !insertmacro ${EACH} BLAPI_ERR_BAD_ARGUMENT 0x20000004
  ; blctl.exe ended in a way this header does not know (its output could not be written, say).
  !insertmacro ${EACH} BLAPI_ERR_BLCTL_FAILED 0x20000005
  ; ${BLAPI_StopWithRetry}'s last try: the manager refused the quit (LASTERROR 4320).
  !insertmacro ${EACH} BLAPI_ERR_STOP_REFUSED 0x20000006
  ; ${BLAPI_StopWithRetry}'s last try: the manager took the quit, but its window was still there
  ; after about 6 s (LASTERROR 1460).
  !insertmacro ${EACH} BLAPI_ERR_WINDOW_STAYED 0x20000007
!macroend

; The launch flags of blapi.h, for FLAGS (add them: IntOp $0 ${LAUNCH_FLAG_V} | ${LAUNCH_FLAG_C}).
!macro BLAPI_LAUNCH_FLAGS_ EACH
  !insertmacro ${EACH} LAUNCH_FLAG_R 0x00000001
  !insertmacro ${EACH} LAUNCH_FLAG_D 0x00000002
  !insertmacro ${EACH} LAUNCH_FLAG_V 0x00000010
  !insertmacro ${EACH} LAUNCH_FLAG_L1 0x00000100
  !insertmacro ${EACH} LAUNCH_FLAG_L2 0x00000200
  !insertmacro ${EACH} LAUNCH_FLAG_C 0x00010000
!macroend

!macro BLAPI_DEFINE_ NAME VALUE
  !define ${NAME} ${VALUE}
!macroend
!insertmacro BLAPI_RESULT_CODES_ BLAPI_DEFINE_
!insertmacro BLAPI_LAUNCH_FLAGS_ BLAPI_DEFINE_

; Set by ${BLAPI_Stop} to 1 when it found a manager running; ${BLAPI_RestartIfWasRunning} reads it.
Var BLAPI_WasRunning
; Set by ${BLAPI_StopWithRetry} to the number of tries it made (0 after BLAPI_ERR_BAD_ARGUMENT).
Var BLAPI_StopTries
; Where a step puts what its caller does not take.
Var BLAPI_Unused_

!ifndef BLAPI_BIN
  !error "blapi.nsh: define BLAPI_BIN as the folder of the BLAPI.dll and blctl.exe to ship"
!endif

!macro BLAPI_Extract
  InitPluginsDir
  File "/oname=$PLUGINSDIR\BLAPI.dll" "${BLAPI_BIN}\BLAPI.dll"
  File "/oname=$PLUGINSDIR\blctl.exe" "${BLAPI_BIN}\blctl.exe"
  StrCpy $BLAPI_WasRunning 0
  StrCpy $BLAPI_StopTries 0
!macroend
!define BLAPI_Extract "!insertmacro BLAPI_Extract"

; The artificial functions below (Util.nsh: their code is placed once, and called) take their
; inputs on the stack, save the registers they use and leave their outputs on the stack, the
; first output on top, with every register as it was. The two endings:
; with the saved $0 and $1 on the stack and the outputs in $0 (first) and $1 (second):
!macro BLAPI_RETURN2_
  Exch $1
  Exch
  Exch $0
!macroend
; with the saved $0, $1 and $2 on the stack and the outputs in $0 (first), $2 (second) and $1
; (third):
!macro BLAPI_RETURN3_
  Exch $2
  Exch
  Exch $1
  Exch 2
  Exch $0
!macroend

; ---- The name of a code. In: CODE; out: NAME.
!macro BLAPI_NAME_CASE_ NAME VALUE
  IntCmp $0 ${VALUE} 0 +3 +3
  StrCpy $1 "${NAME}"
  Goto blapi_name_found
!macroend
!macro BLAPI_ResultName_
  Exch $0
  Push $1
  !insertmacro BLAPI_RESULT_CODES_ BLAPI_NAME_CASE_
  StrCpy $1 "not a BLAPI result code"
  blapi_name_found:
  StrCpy $0 $1
  Pop $1
  Exch $0
!macroend
!macro BLAPI_ResultName CODE NAME
  Push `${CODE}`
  ${CallArtificialFunction} BLAPI_ResultName_
  Pop ${NAME}
!macroend
!define BLAPI_ResultName "!insertmacro BLAPI_ResultName"

; ---- The text after "KEY": in blctl's JSON, up to the next comma or brace (a number, null, or
; the opening brace of an object). In: TEXT, then KEY (on top); out: the value, "" when absent.
!macro BLAPI_JsonValue_
  Exch $0  ; the key, with its quotes and colon
  Exch
  Exch $1  ; the text
  Push $2  ; where the key is tried
  Push $3
  Push $4
  StrLen $4 $0
  StrCpy $2 0
  blapi_json_search:
    StrCpy $3 $1 $4 $2
    StrCmp $3 "" blapi_json_absent  ; past the end
    StrCmpS $3 $0 blapi_json_found
    IntOp $2 $2 + 1
    Goto blapi_json_search
  blapi_json_found:
  IntOp $2 $2 + $4
  StrCpy $1 $1 "" $2  ; the value and everything after it
  StrCpy $2 0
  blapi_json_end:
    StrCpy $3 $1 1 $2
    StrCmp $3 "" blapi_json_cut
    StrCmp $3 "," blapi_json_cut
    StrCmp $3 "}" blapi_json_cut
    IntOp $2 $2 + 1
    Goto blapi_json_end
  blapi_json_cut:
  StrCpy $1 $1 $2
  Goto blapi_json_done
  blapi_json_absent:
  StrCpy $1 ""
  blapi_json_done:
  Pop $4
  Pop $3
  Pop $2
  StrCpy $0 $1
  Pop $1
  Exch $0
!macroend

; ---- One bounded run of blctl.exe. In: SECONDS, then ARGUMENTS (on top). Out, from the top:
; CODE, LASTERROR, MANAGER ("1" when blctl's answer names a manager process, else "0").
; blctl's exit status 0 is BL_OK and 11 to 20 are BL_ERR_NOT_RUNNING to BL_ERR_NULL_ARG; its own
; statuses become this header's codes, never passed on as they are.
!macro BLAPI_Run_
  Exch $0  ; the arguments
  Exch
  Exch $1  ; the time limit in seconds
  Push $2
  Push $3
  Push $4
  Push $5
  IntOp $2 $1 + 15
  IntOp $2 $2 * 1000
  nsExec::ExecToStack /TIMEOUT=$2 '"$PLUGINSDIR\blctl.exe" --json --timeout $1 $0'
  Pop $2  ; the exit status, or "error" or "timeout"
  Pop $3  ; the output, standard error with it
  StrCpy $5 0
  ${If} $2 == "error"
    StrCpy $4 ${BLAPI_ERR_NO_BLCTL}
  ${ElseIf} $2 == "timeout"
    StrCpy $4 ${BLAPI_ERR_TIMED_OUT}
  ${ElseIf} $2 = 0
    StrCpy $4 ${BL_OK}
  ${ElseIf} $2 >= 11
  ${AndIf} $2 <= 20
    IntOp $4 $2 - 10
    IntOp $4 $4 + 0x10000000  ; the bit every BL_ERR_ code has
    ; The system's reason, as blctl read it after the call; null reads as 0.
    Push $3
    Push '"system_error":'
    ${CallArtificialFunction} BLAPI_JsonValue_
    Pop $5
    IntOp $5 $5 + 0
  ${ElseIf} $2 = 124
    StrCpy $4 ${BLAPI_ERR_TIMED_OUT}
  ${ElseIf} $2 = 5
    StrCpy $4 ${BLAPI_ERR_NO_LIBRARY}
  ${ElseIf} $2 = 2
    StrCpy $4 ${BLAPI_ERR_BAD_ARGUMENT}
  ${Else}
    StrCpy $4 ${BLAPI_ERR_BLCTL_FAILED}
  ${EndIf}
  ; A manager is named as {"pid": ...}, none as null; a call that did not end names none.
  Push $3
  Push '"manager":'
  ${CallArtificialFunction} BLAPI_JsonValue_
  Pop $3
  StrCpy $3 $3 1
  ${If} $3 == "{"
    StrCpy $3 1
  ${Else}
    StrCpy $3 0
  ${EndIf}
  IntOp $0 $4 + 0  ; in decimal, as every CODE
  StrCpy $2 $5
  StrCpy $1 $3
  Pop $5
  Pop $4
  Pop $3
  !insertmacro BLAPI_RETURN3_
!macroend

; Runs blctl with SECONDS and ARGUMENTS: writes CODE, NAME and LASTERROR, and MANAGER ("1" when
; a manager was named).
!macro BLAPI_RUN_STEP_ SECONDS ARGUMENTS CODE NAME LASTERROR MANAGER
  Push `${SECONDS}`
  Push `${ARGUMENTS}`
  ${CallArtificialFunction} BLAPI_Run_
  Pop ${CODE}
  Pop ${LASTERROR}
  Pop ${MANAGER}
  ${BLAPI_ResultName} ${CODE} ${NAME}
!macroend

; BlCheckApiStatus promises no last error: BL_OK (runs and answers), BL_ERR_NOT_RUNNING,
; BL_ERR_NOT_CONFIRMED (a window that does not answer as the manager does), BLAPI_ERR_TIMED_OUT
; (a window that does not answer at all).
!macro BLAPI_IsRunning CODE NAME
  !insertmacro BLAPI_RUN_STEP_ ${BLAPI_STATUS_SECONDS} status `${CODE}` `${NAME}` \
    $BLAPI_Unused_ $BLAPI_Unused_
!macroend
!define BLAPI_IsRunning "!insertmacro BLAPI_IsRunning"

; BL_ERR_STOP_FAILED with LASTERROR 4320 (ERROR_REQUEST_REFUSED): the manager refused the quit;
; with 1460 (ERROR_TIMEOUT): its window was still there after about 6 s.
!macro BLAPI_Stop CODE NAME LASTERROR
  !insertmacro BLAPI_RUN_STEP_ ${BLAPI_STOP_SECONDS} "app stop" `${CODE}` `${NAME}` \
    `${LASTERROR}` $BLAPI_Unused_
  StrCmp $BLAPI_Unused_ 1 0 +2
  StrCpy $BLAPI_WasRunning 1
!macroend
!define BLAPI_Stop "!insertmacro BLAPI_Stop"

; ---- A stop tried up to TRIES times, DELAY_MS apart, while it gives BL_ERR_STOP_FAILED; each
; try is one ${BLAPI_Stop}, with its time limit, and a line in the installer's details. A try
; that ran out of its time is not repeated: a hung manager would cost the limit again. In: TRIES,
; then DELAY_MS (on top). Out, from the top: CODE, LASTERROR.
!macro BLAPI_StopWithRetry_
  Exch $0  ; the delay
  Exch
  Exch $1  ; the tries
  Push $2  ; the try
  Push $3  ; its code
  Push $4  ; its last error
  Push $5
  IntOp $2 $1 + 0  ; a number written as IntOp writes it: 1 to 100
  IntOp $3 $0 + 0  ; and 0 to 600000
  StrCpy $BLAPI_StopTries 0
  ${If} $2 S!= $1
  ${OrIf} $1 < 1
  ${OrIf} $1 > 100
  ${OrIf} $3 S!= $0
  ${OrIf} $0 < 0
  ${OrIf} $0 > 600000
    IntOp $3 ${BLAPI_ERR_BAD_ARGUMENT} + 0
    StrCpy $4 0
  ${Else}
    StrCpy $2 1
    ${Do}
      Push ${BLAPI_STOP_SECONDS}
      Push "app stop"
      ${CallArtificialFunction} BLAPI_Run_
      Pop $3
      Pop $4
      Pop $5  ; "1" when a manager was named
      StrCmp $5 1 0 +2
      StrCpy $BLAPI_WasRunning 1
      StrCpy $BLAPI_StopTries $2
      ${BLAPI_ResultName} $3 $5
      DetailPrint "BLAPI: stop the manager (try $2 of $1): $5, last error $4"
      ${If} $3 <> ${BL_ERR_STOP_FAILED}
      ${OrIf} $2 >= $1
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
      Sleep $0
    ${Loop}
    ${If} $3 = ${BL_ERR_STOP_FAILED}
      ${If} $4 = 4320  ; ERROR_REQUEST_REFUSED
        IntOp $3 ${BLAPI_ERR_STOP_REFUSED} + 0
      ${ElseIf} $4 = 1460  ; ERROR_TIMEOUT
        IntOp $3 ${BLAPI_ERR_WINDOW_STAYED} + 0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $0 $3
  StrCpy $1 $4
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  !insertmacro BLAPI_RETURN2_
!macroend

; BL_OK (also when none ran); BLAPI_ERR_STOP_REFUSED with 4320 or BLAPI_ERR_WINDOW_STAYED with
; 1460 after the last try; BLAPI_ERR_TIMED_OUT and every other code of ${BLAPI_Stop} at once;
; BLAPI_ERR_BAD_ARGUMENT, nothing sent, for TRIES not 1 to 100 or DELAY_MS not 0 to 600000.
!macro BLAPI_StopWithRetry TRIES DELAY_MS CODE NAME LASTERROR
  Push `${TRIES}`
  Push `${DELAY_MS}`
  ${CallArtificialFunction} BLAPI_StopWithRetry_
  Pop ${CODE}
  Pop ${LASTERROR}
  ${BLAPI_ResultName} ${CODE} ${NAME}
!macroend
!define BLAPI_StopWithRetry "!insertmacro BLAPI_StopWithRetry"

; FLAGS: a number, the LAUNCH_FLAG_ values added. With the manager running: BL_OK, flags unused.
!macro BLAPI_Start FLAGS CODE NAME LASTERROR
  !insertmacro BLAPI_RUN_STEP_ ${BLAPI_START_SECONDS} "app start --flags ${FLAGS}" `${CODE}` \
    `${NAME}` `${LASTERROR}` $BLAPI_Unused_
!macroend
!define BLAPI_Start "!insertmacro BLAPI_Start"

; BL_OK and nothing run when ${BLAPI_Stop} found no manager.
!macro BLAPI_RestartIfWasRunning FLAGS CODE NAME LASTERROR
  ${If} $BLAPI_WasRunning == 1
    !insertmacro BLAPI_Start `${FLAGS}` `${CODE}` `${NAME}` `${LASTERROR}`
  ${Else}
    StrCpy ${CODE} 0
    StrCpy ${NAME} BL_OK
    StrCpy ${LASTERROR} 0
  ${EndIf}
!macroend
!define BLAPI_RestartIfWasRunning "!insertmacro BLAPI_RestartIfWasRunning"

; Through the running manager's toggle command, or in its settings while it does not run.
!macro BLAPI_SwitchListener TYPE STATE CODE NAME LASTERROR
  !insertmacro BLAPI_RUN_STEP_ ${BLAPI_SWITCH_SECONDS} "comm set ${TYPE} ${STATE}" `${CODE}` \
    `${NAME}` `${LASTERROR}` $BLAPI_Unused_
!macroend
!define BLAPI_SwitchListener "!insertmacro BLAPI_SwitchListener"

; ---- Direct calls into BLAPI.dll, by its full path ("BLAPI::" would not find it: the installer
; restricts where DLLs are looked for). u unloads it after the call, so that $PLUGINSDIR can be
; removed at the end; e pushes the last error.

; In: TYPE (local|modem|network). Out, from the top: CODE, STATE, LASTERROR.
!macro BLAPI_ReadListener_
  Exch $0
  Push $1
  Push $2
  StrCpy $1 ""
  StrCpy $2 0
  ${If} $0 == local
    StrCpy $0 0
  ${ElseIf} $0 == modem
    StrCpy $0 1
  ${ElseIf} $0 == network
    StrCpy $0 2
  ${Else}
    StrCpy $0 -1
  ${EndIf}
  ${If} $0 = -1
    IntOp $0 ${BLAPI_ERR_BAD_ARGUMENT} + 0
  ${Else}
    ; A DLL or function not found pushes no last error: the mark below tells.
    Push blapi-mark
    System::Call '$PLUGINSDIR\BLAPI.dll::BlGetCommStatus(i r0, *i .r1) i .r0 ?eu'
    Pop $2
    StrCmp $2 blapi-mark +2
    Pop $BLAPI_Unused_  ; the mark
    ${If} $0 == "error"
      IntOp $0 ${BLAPI_ERR_NO_LIBRARY} + 0
      StrCpy $1 ""
      StrCpy $2 0
    ${ElseIf} $0 <> ${BL_ERR_BAD_CONN_TYPE}
    ${AndIf} $0 <> ${BL_ERR_NULL_ARG}
      StrCpy $2 0  ; promised only after those two
    ${EndIf}
  ${EndIf}
  Push $1  ; STATE second, LASTERROR third
  StrCpy $1 $2
  Pop $2
  !insertmacro BLAPI_RETURN3_
!macroend

!macro BLAPI_ReadListener TYPE CODE NAME STATE LASTERROR
  Push `${TYPE}`
  ${CallArtificialFunction} BLAPI_ReadListener_
  Pop ${CODE}
  Pop ${STATE}
  Pop ${LASTERROR}
  ${BLAPI_ResultName} ${CODE} ${NAME}
!macroend
!define BLAPI_ReadListener "!insertmacro BLAPI_ReadListener"

; Out, from the top: CODE, VERSION.
!macro BLAPI_Version_
  Push $0
  Push $1
  System::Call '$PLUGINSDIR\BLAPI.dll::BlGetApiVersion(*i .r1) i .r0 ?u'
  ${If} $0 == "error"
    IntOp $0 ${BLAPI_ERR_NO_LIBRARY} + 0
    StrCpy $1 ""
  ${EndIf}
  !insertmacro BLAPI_RETURN2_
!macroend

!macro BLAPI_Version CODE NAME VERSION
  ${CallArtificialFunction} BLAPI_Version_
  Pop ${CODE}
  Pop ${VERSION}
  ${BLAPI_ResultName} ${CODE} ${NAME}
!macroend
!define BLAPI_Version "!insertmacro BLAPI_Version"

!endif
