// One call of the library, made in a helper process with a time limit, so that a hung manager
// never holds the installer's custom action server: the library's sends to the manager's window
// wait as long as its window procedure does, and only a process can be ended while it waits.
//
// The helper is the system's rundll32.exe running this DLL's BlapiCall (below) from the file the
// installer extracted it to: the library's code is linked into this DLL, so the package carries
// one file, and nothing of the package's own files (not yet copied at the stop, gone at the
// removal) is needed. The helper gives its answer as its exit status. When the limit runs out the
// custom action ends the helper and waits for it to be gone; the helper also ends itself a little
// after the limit, in case the custom action server was itself ended meanwhile.
#pragma once

#include <windows.h>

// What the helper is asked to do.
enum class ManagerCall { kStatus, kStop, kStart, kSwitch };

struct CallOutcome {
  enum Kind {
    kAnswered,  // the library returned: code and lastError hold its answer
    kTimedOut,  // the limit ran out: the helper was ended, the manager left as it is
    kNotRun,    // the helper could not be started or ended otherwise: systemError says why
  };
  Kind kind;
  DWORD code;         // a BL_ result code
  DWORD lastError;    // the thread's last error after a failure code, else 0
  DWORD systemError;  // for kNotRun: CreateProcessW's error, or the helper's exit status
};

// Runs `call` with its arguments (the launch flags for kStart, the listener type and state for
// kSwitch) in a helper process, waiting at most limitMs for it.
CallOutcome CallManager(ManagerCall call, DWORD first, DWORD second, DWORD limitMs);

// The manager's process, found through its window without sending anything; 0 when none.
DWORD ManagerProcessId();

// Writes "process N (PATH)" (or "process N" when its path cannot be read) into text.
void DescribeProcess(DWORD processId, wchar_t* text, int capacity);

// The entry point that rundll32.exe calls in the helper: "CALL FIRST SECOND LIMIT_MS".
extern "C" __declspec(dllexport) void CALLBACK
    BlapiCall(HWND window, HINSTANCE instance, LPSTR commandLine, int show);

// This DLL's module handle, recorded by its entry point.
extern HINSTANCE g_actionsModule;
