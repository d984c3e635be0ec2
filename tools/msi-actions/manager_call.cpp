// The library's calls in a helper process, bounded (manager_call.h).
#include "manager_call.h"

#include <blapi.h>

#include "owned_handle.h"

HINSTANCE g_actionsModule;

namespace {

// The helper's exit status carries the answer: this mark in the top byte, the result code's low
// byte (BL_OK is 0, BL_ERR_ codes 1 to 10) in the next and the last error's low 16 bits below
// (the reasons the library gives, registry statuses and CreateProcessA's errors, fit). A
// crashed helper (0xC...), rundll32's own failure (small numbers) and the watchdog's status
// below never carry the mark.
constexpr DWORD kAnswerMark = 0x4B000000;
constexpr DWORD kMarkMask = 0xFF000000;
// The helper's watchdog ends it with this when its call outlived the limit by kWatchdogGraceMs.
constexpr DWORD kWatchdogStatus = 0x4C000000;
constexpr DWORD kWatchdogGraceMs = 5000;
// The status the custom action gives the helper it ends at the limit.
constexpr DWORD kEndedStatus = 0x4D000000;
// How long the custom action waits for an ended helper to be gone.
constexpr DWORD kEndWaitMs = 5000;

const wchar_t* CallWord(ManagerCall call) {
  switch (call) {
    case ManagerCall::kStatus:
      return L"status";
    case ManagerCall::kStop:
      return L"stop";
    case ManagerCall::kStart:
      return L"start";
    case ManagerCall::kSwitch:
      return L"switch";
  }
  return L"status";
}

// The command line that runs BlapiCall of this DLL's file in the system's rundll32.exe.
bool HelperCommandLine(ManagerCall call, DWORD first, DWORD second, DWORD limitMs, wchar_t* program,
                       wchar_t* commandLine, int capacity) {
  UINT folder = GetSystemDirectoryW(program, MAX_PATH);
  if (folder == 0 || folder > MAX_PATH - 16) {
    return false;
  }
  lstrcatW(program, L"\\rundll32.exe");
  wchar_t module[MAX_PATH];
  DWORD length = GetModuleFileNameW(g_actionsModule, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return false;
  }
  // wsprintfW writes at most 1024 characters; a command line of two paths of MAX_PATH and a few
  // numbers stays well inside it and inside capacity.
  if (capacity < 1024) {
    return false;
  }
  wsprintfW(commandLine, L"\"%s\" \"%s\",BlapiCall %s %lu %lu %lu", program, module, CallWord(call),
            first, second, limitMs);
  return true;
}

CallOutcome Outcome(CallOutcome::Kind kind, DWORD code, DWORD lastError, DWORD systemError) {
  CallOutcome outcome;
  outcome.kind = kind;
  outcome.code = code;
  outcome.lastError = lastError;
  outcome.systemError = systemError;
  return outcome;
}

CallOutcome DecodeStatus(DWORD status) {
  if ((status & kMarkMask) == kWatchdogStatus) {
    return Outcome(CallOutcome::kTimedOut, 0, 0, 0);
  }
  if ((status & kMarkMask) != kAnswerMark) {
    return Outcome(CallOutcome::kNotRun, 0, 0, status);
  }
  DWORD index = (status >> 16) & 0xFF;
  DWORD code = index == 0 ? BL_OK : 0x10000000 | index;
  return Outcome(CallOutcome::kAnswered, code, status & 0xFFFF, 0);
}

// A decimal number from the helper's command line; advances text past it and its blanks.
DWORD ReadNumber(const char*& text) {
  while (*text == ' ') {
    ++text;
  }
  DWORD value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + static_cast<DWORD>(*text - '0');
    ++text;
  }
  return value;
}

bool TakeWord(const char*& text, const char* word) {
  while (*text == ' ') {
    ++text;
  }
  int length = lstrlenA(word);
  for (int i = 0; i < length; ++i) {
    if (text[i] != word[i]) {
      return false;
    }
  }
  if (text[length] != ' ' && text[length] != '\0') {
    return false;
  }
  text += length;
  return true;
}

DWORD WINAPI Watchdog(LPVOID limit) {
  Sleep(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(limit)) + kWatchdogGraceMs);
  ExitProcess(kWatchdogStatus);
}

}  // namespace

CallOutcome CallManager(ManagerCall call, DWORD first, DWORD second, DWORD limitMs) {
  wchar_t program[MAX_PATH];
  wchar_t commandLine[1100];
  if (!HelperCommandLine(call, first, second, limitMs, program, commandLine, 1100)) {
    return Outcome(CallOutcome::kNotRun, 0, 0, ERROR_FILENAME_EXCED_RANGE);
  }
  // No handle of the custom action server's is meant for the helper, and null standard handles
  // keep it off the installer's own (under Wine a child gets them otherwise).
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION created = {};
  if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &created)) {
    return Outcome(CallOutcome::kNotRun, 0, 0, GetLastError());
  }
  KernelHandle process(created.hProcess);
  KernelHandle thread(created.hThread);
  if (WaitForSingleObject(process.Get(), limitMs) != WAIT_OBJECT_0) {
    // The manager may be hung in the call: the helper is ended, never the manager.
    TerminateProcess(process.Get(), kEndedStatus);
    WaitForSingleObject(process.Get(), kEndWaitMs);
    return Outcome(CallOutcome::kTimedOut, 0, 0, 0);
  }
  DWORD status = 0;
  if (!GetExitCodeProcess(process.Get(), &status)) {
    return Outcome(CallOutcome::kNotRun, 0, 0, GetLastError());
  }
  return DecodeStatus(status);
}

DWORD ManagerProcessId() {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  DWORD processId = 0;
  if (window != nullptr) {
    GetWindowThreadProcessId(window, &processId);
  }
  return processId;
}

void DescribeProcess(DWORD processId, wchar_t* text, int capacity) {
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  bool named = process.IsValid() && QueryFullProcessImageNameW(process.Get(), 0, path, &length);
  if (capacity < 1024) {
    if (capacity > 0) {
      text[0] = L'\0';
    }
    return;
  }
  if (named) {
    wsprintfW(text, L"process %lu (%s)", processId, path);
  } else {
    wsprintfW(text, L"process %lu", processId);
  }
}

extern "C" void CALLBACK BlapiCall(HWND /*window*/, HINSTANCE /*instance*/, LPSTR commandLine,
                                   int /*show*/) {
  const char* text = commandLine != nullptr ? commandLine : "";
  ManagerCall call;
  if (TakeWord(text, "status")) {
    call = ManagerCall::kStatus;
  } else if (TakeWord(text, "stop")) {
    call = ManagerCall::kStop;
  } else if (TakeWord(text, "start")) {
    call = ManagerCall::kStart;
  } else if (TakeWord(text, "switch")) {
    call = ManagerCall::kSwitch;
  } else {
    ExitProcess(ERROR_INVALID_PARAMETER);
  }
  DWORD first = ReadNumber(text);
  DWORD second = ReadNumber(text);
  DWORD limitMs = ReadNumber(text);
  HANDLE watchdog = CreateThread(
      nullptr, 0, Watchdog, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(limitMs)), 0, nullptr);
  if (watchdog != nullptr) {
    CloseHandle(watchdog);
  }
  SetLastError(0);
  DWORD code = BL_OK;
  switch (call) {
    case ManagerCall::kStatus:
      code = BlCheckApiStatus();
      break;
    case ManagerCall::kStop:
      code = BlSetAppStatus(APP_STOP, 0);
      break;
    case ManagerCall::kStart:
      code = BlSetAppStatus(APP_START, first);
      break;
    case ManagerCall::kSwitch:
      code = BlSetCommStatus(first, second);
      break;
  }
  // The last error is the library's reason only after a failure code.
  DWORD lastError = code == BL_OK ? 0 : GetLastError();
  ExitProcess(kAnswerMark | ((code & 0xFF) << 16) | (lastError & 0xFFFF));
}
