// blapi-msi.dll's custom actions, which installer/msi/blapi.wxi schedules:
//   BlapiRemember          immediate, after InstallValidate: checks the properties, asks whether
//                          the manager runs (BLAPI_MANAGER_RUNNING, BLAPI_MANAGER_PID) and gives
//                          the deferred actions their data
//   BlapiStop              deferred: stops it, BLAPI_STOP_TRIES times BLAPI_STOP_DELAY_MS apart
//   BlapiStartOnRollback   rollback, after the stop: starts it again when the installation fails
//   BlapiSwitchListeners   deferred, after InstallFiles: switches the BLAPI_LISTENERS, reads back
//   BlapiStartAgain        deferred, before InstallFinalize: starts it again if it ran before
// Every step that sends to the manager runs in a helper process with a time limit
// (manager_call.h) and writes one line to the MSI log; a failure that ends the installation is
// an error the user sees, naming the cause and the manager's process.
#include <blapi.h>

#include "installer_session.h"
#include "manager_call.h"
#include "owned_handle.h"

namespace {

// The time limits, as blapi.nsh has them: the library waits about 6 s for a window to go and up
// to about 120 s for one to appear.
constexpr DWORD kStatusMs = 10000;
constexpr DWORD kSwitchMs = 10000;
constexpr DWORD kDefaultTries = 3;
constexpr DWORD kDefaultDelayMs = 1000;
constexpr DWORD kDefaultStopSeconds = 20;
constexpr DWORD kDefaultStartSeconds = 150;

constexpr int kDataCapacity = 256;
constexpr int kProcessCapacity = kLineCapacity;

const wchar_t* const kDeferredActions[] = {L"BlapiStop", L"BlapiStartOnRollback",
                                           L"BlapiSwitchListeners", L"BlapiStartAgain"};

// The wide form of the result's name, for the log.
void ResultName(DWORD code, wchar_t* name, int capacity) {
  MultiByteToWideChar(CP_ACP, 0, BlResultName(code), -1, name, capacity);
}

bool SameWord(const wchar_t* text, int length, const wchar_t* word) {
  return lstrlenW(word) == length && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, length,
                                                    word, length) == CSTR_EQUAL;
}

// One listener of BLAPI_LISTENERS: "network=on", blanks allowed around the words.
struct ListenerSwitch {
  DWORD type;
  DWORD state;
  const wchar_t* name;
};

// Reads the next "TYPE=STATE" of text (comma-separated) into item; false at the end. valid is
// cleared when an item is not one.
bool NextListener(const wchar_t*& text, ListenerSwitch* item, bool* valid) {
  static const wchar_t* const kTypes[] = {L"local", L"modem", L"network"};
  while (*text == L' ' || *text == L',') {
    ++text;
  }
  if (*text == L'\0') {
    return false;
  }
  const wchar_t* type = text;
  while (*text != L'\0' && *text != L'=' && *text != L' ' && *text != L',') {
    ++text;
  }
  int typeLength = static_cast<int>(text - type);
  while (*text == L' ') {
    ++text;
  }
  if (*text != L'=') {
    *valid = false;
    return false;
  }
  ++text;
  while (*text == L' ') {
    ++text;
  }
  const wchar_t* state = text;
  while (*text != L'\0' && *text != L' ' && *text != L',') {
    ++text;
  }
  int stateLength = static_cast<int>(text - state);
  item->type = 3;
  for (DWORD t = 0; t < 3; ++t) {
    if (SameWord(type, typeLength, kTypes[t])) {
      item->type = t;
      item->name = kTypes[t];
    }
  }
  bool on = SameWord(state, stateLength, L"on");
  bool off = SameWord(state, stateLength, L"off");
  item->state = on ? 1 : 0;
  if (item->type == 3 || (!on && !off)) {
    *valid = false;
    return false;
  }
  return true;
}

bool ListenersValid(const wchar_t* listeners) {
  bool valid = true;
  ListenerSwitch item;
  const wchar_t* text = listeners;
  while (NextListener(text, &item, &valid)) {
  }
  return valid;
}

// SYSTEM, or session 0 (services): no user's manager window can be reached from there.
bool OutsideUserSession(DWORD* session, bool* system) {
  *session = 1;
  ProcessIdToSessionId(GetCurrentProcessId(), session);
  *system = false;
  KernelHandle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) {
    union {
      TOKEN_USER user;
      BYTE bytes[256];
    } owner;
    DWORD size = 0;
    if (GetTokenInformation(token.Get(), TokenUser, &owner, sizeof owner, &size)) {
      *system = IsWellKnownSid(owner.user.User.Sid, WinLocalSystemSid) != FALSE;
    }
  }
  return *system || *session == 0;
}

void SetNumberProperty(MSIHANDLE install, const wchar_t* name, DWORD value) {
  wchar_t text[16];
  wsprintfW(text, L"%lu", value);
  MsiSetPropertyW(install, name, text);
}

const wchar_t* Tries(DWORD count) { return count == 1 ? L"try" : L"tries"; }

// The last error's meaning after a failed stop.
const wchar_t* StopCause(DWORD lastError) {
  switch (lastError) {
    case ERROR_REQUEST_REFUSED:
      return L"the quit refused";
    case ERROR_TIMEOUT:
      return L"the window stayed";
    default:
      return L"not stopped";
  }
}

UINT StartManager(MSIHANDLE install, const wchar_t* step) {
  wchar_t data[kDataCapacity];
  ReadProperty(install, L"CustomActionData", data, kDataCapacity);
  DWORD limitMs = DataNumber(data, L"start_seconds") * 1000;
  wchar_t process[kProcessCapacity];
  // A manager that runs (after a stop that failed, the rollback finds it so) is left as it is;
  // nothing is sent to it.
  DWORD running = ManagerProcessId();
  if (running != 0) {
    DescribeProcess(running, process, kProcessCapacity);
    LogLine(install, L"%s: already running, %s", step, process);
    return ERROR_SUCCESS;
  }
  CallOutcome outcome = CallManager(ManagerCall::kStart, 0, 0, limitMs);
  wchar_t name[64];
  switch (outcome.kind) {
    case CallOutcome::kAnswered:
      ResultName(outcome.code, name, 64);
      if (outcome.code == BL_OK) {
        DescribeProcess(ManagerProcessId(), process, kProcessCapacity);
        LogLine(install, L"%s: BL_OK, %s", step, process);
      } else {
        LogLine(install, L"%s: %s, last error %lu", step, name, outcome.lastError);
        ShowWarning(install,
                    L"The Brimlet Manager could not be started again: %s (system error %lu). "
                    L"Start it yourself.",
                    name, outcome.lastError);
      }
      break;
    case CallOutcome::kTimedOut:
      LogLine(install, L"%s: no answer within %lu s", step, limitMs / 1000);
      ShowWarning(install,
                  L"The Brimlet Manager did not show its window within %lu s of its start. "
                  L"Look whether it runs.",
                  limitMs / 1000);
      break;
    case CallOutcome::kNotRun:
      LogLine(install, L"%s: the helper could not run (system error %lu)", step,
              outcome.systemError);
      ShowWarning(install,
                  L"The Brimlet Manager could not be started again: rundll32.exe could not run "
                  L"this package's custom action (system error %lu). Start it yourself.",
                  outcome.systemError);
      break;
  }
  // The installation stays as it is: the files are in place, and the user can start the manager.
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" __declspec(dllexport) UINT WINAPI BlapiRemember(MSIHANDLE install) {
  DWORD tries = 0;
  DWORD delayMs = 0;
  DWORD stopSeconds = 0;
  DWORD startSeconds = 0;
  if (!ReadNumberProperty(install, L"BLAPI_STOP_TRIES", kDefaultTries, 1, 100, &tries) ||
      !ReadNumberProperty(install, L"BLAPI_STOP_DELAY_MS", kDefaultDelayMs, 0, 600000, &delayMs) ||
      !ReadNumberProperty(install, L"BLAPI_STOP_SECONDS", kDefaultStopSeconds, 1, 3600,
                          &stopSeconds) ||
      !ReadNumberProperty(install, L"BLAPI_START_SECONDS", kDefaultStartSeconds, 1, 3600,
                          &startSeconds)) {
    return ERROR_INSTALL_FAILURE;
  }
  wchar_t listeners[64];
  if (!ReadProperty(install, L"BLAPI_LISTENERS", listeners, 64) || !ListenersValid(listeners)) {
    ShowError(install,
              L"BLAPI_LISTENERS is \"%s\", not a list such as network=on,modem=off (local, "
              L"modem or network, on or off).",
              listeners);
    return ERROR_INSTALL_FAILURE;
  }

  DWORD session = 0;
  bool system = false;
  if (OutsideUserSession(&session, &system)) {
    wchar_t required[8];
    ReadProperty(install, L"BLAPI_REQUIRE_USER_SESSION", required, 8);
    LogLine(install,
            L"the installation runs %s (session %lu), where no user's manager can be reached: "
            L"the manager is not asked, stopped, started or switched",
            system ? L"as SYSTEM" : L"outside a user's session", session);
    MsiSetPropertyW(install, L"BLAPI_NO_USER_SESSION", L"1");
    if (lstrcmpW(required, L"1") == 0) {
      ShowError(install,
                L"This installation must run in the session of the user whose Brimlet Manager "
                L"it changes (BLAPI_REQUIRE_USER_SESSION=1), not %s.",
                system ? L"as SYSTEM" : L"outside a user's session");
      return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
  }

  CallOutcome outcome = CallManager(ManagerCall::kStatus, 0, 0, kStatusMs);
  DWORD processId = ManagerProcessId();
  wchar_t process[kProcessCapacity];
  DescribeProcess(processId, process, kProcessCapacity);
  wchar_t name[64];
  if (outcome.kind == CallOutcome::kTimedOut) {
    LogLine(install, L"is the manager running: no answer within %lu s, %s", kStatusMs / 1000,
            process);
    ShowError(install,
              L"The Brimlet Manager, %s, did not answer within %lu s: it may be hung. End it "
              L"(taskkill /PID %lu /F), then run the installation again.",
              process, kStatusMs / 1000, processId);
    return ERROR_INSTALL_FAILURE;
  }
  if (outcome.kind == CallOutcome::kNotRun) {
    LogLine(install, L"is the manager running: the helper could not run (system error %lu)",
            outcome.systemError);
    ShowError(install,
              L"The Brimlet Manager could not be asked whether it runs: rundll32.exe could not "
              L"run this package's custom action (system error %lu).",
              outcome.systemError);
    return ERROR_INSTALL_FAILURE;
  }
  ResultName(outcome.code, name, 64);
  if (outcome.code == BL_ERR_NOT_RUNNING) {
    LogLine(install, L"is the manager running: BL_ERR_NOT_RUNNING: it is not stopped or started");
  } else {
    // A window that answers otherwise (BL_ERR_NOT_CONFIRMED) is a manager all the same.
    LogLine(install, L"is the manager running: %s, %s", name, process);
    MsiSetPropertyW(install, L"BLAPI_MANAGER_RUNNING", L"1");
    SetNumberProperty(install, L"BLAPI_MANAGER_PID", processId);
  }

  wchar_t data[kDataCapacity];
  wsprintfW(data, L"tries=%lu;delay_ms=%lu;stop_seconds=%lu;start_seconds=%lu;listeners=%s", tries,
            delayMs, stopSeconds, startSeconds, listeners);
  for (const wchar_t* action : kDeferredActions) {
    MsiSetPropertyW(install, action, data);
  }
  LogLine(install, L"the stop: %lu tries, %lu ms apart, each up to %lu s; listeners to switch: %s",
          tries, delayMs, stopSeconds, listeners[0] != L'\0' ? listeners : L"none");
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT WINAPI BlapiStop(MSIHANDLE install) {
  wchar_t data[kDataCapacity];
  ReadProperty(install, L"CustomActionData", data, kDataCapacity);
  DWORD tries = DataNumber(data, L"tries");
  DWORD delayMs = DataNumber(data, L"delay_ms");
  DWORD limitMs = DataNumber(data, L"stop_seconds") * 1000;
  DWORD processId = ManagerProcessId();
  wchar_t process[kProcessCapacity];
  DescribeProcess(processId, process, kProcessCapacity);
  wchar_t name[64];
  DWORD lastError = 0;
  for (DWORD attempt = 1; attempt <= tries; ++attempt) {
    CallOutcome outcome = CallManager(ManagerCall::kStop, 0, 0, limitMs);
    if (outcome.kind == CallOutcome::kTimedOut) {
      LogLine(install, L"stop the manager (try %lu of %lu): no answer within %lu s, %s", attempt,
              tries, limitMs / 1000, process);
      ShowError(install,
                L"The Brimlet Manager, %s, did not answer the quit within %lu s: it may be hung. "
                L"End it (taskkill /PID %lu /F), then run the installation again.",
                process, limitMs / 1000, processId);
      return ERROR_INSTALL_FAILURE;
    }
    if (outcome.kind == CallOutcome::kNotRun) {
      LogLine(install,
              L"stop the manager (try %lu of %lu): the helper could not run (system "
              L"error %lu)",
              attempt, tries, outcome.systemError);
      ShowError(install,
                L"The Brimlet Manager could not be stopped: rundll32.exe could not run this "
                L"package's custom action (system error %lu).",
                outcome.systemError);
      return ERROR_INSTALL_FAILURE;
    }
    ResultName(outcome.code, name, 64);
    if (outcome.code == BL_OK) {
      LogLine(install, L"stop the manager (try %lu of %lu): BL_OK, %s", attempt, tries, process);
      return ERROR_SUCCESS;
    }
    lastError = outcome.lastError;
    LogLine(install, L"stop the manager (try %lu of %lu): %s, last error %lu (%s), %s", attempt,
            tries, name, lastError, StopCause(lastError), process);
    if (outcome.code != BL_ERR_STOP_FAILED) {
      break;
    }
    if (attempt < tries) {
      Sleep(delayMs);
    }
  }
  if (lastError == ERROR_REQUEST_REFUSED) {
    ShowError(install,
              L"The Brimlet Manager, %s, refused to quit (%lu %s, error 4320). Close it, then "
              L"run the installation again.",
              process, tries, Tries(tries));
  } else if (lastError == ERROR_TIMEOUT) {
    ShowError(install,
              L"The Brimlet Manager, %s, was asked to quit, but its window stayed (%lu %s, "
              L"error 1460). Close it, then run the installation again.",
              process, tries, Tries(tries));
  } else {
    ShowError(install, L"The Brimlet Manager, %s, could not be stopped: %s (system error %lu).",
              process, name, lastError);
  }
  return ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT WINAPI BlapiStartOnRollback(MSIHANDLE install) {
  return StartManager(install, L"start the manager again (rollback)");
}

extern "C" __declspec(dllexport) UINT WINAPI BlapiStartAgain(MSIHANDLE install) {
  return StartManager(install, L"start the manager again");
}

extern "C" __declspec(dllexport) UINT WINAPI BlapiSwitchListeners(MSIHANDLE install) {
  wchar_t data[kDataCapacity];
  ReadProperty(install, L"CustomActionData", data, kDataCapacity);
  wchar_t listeners[64];
  DataText(data, L"listeners", listeners, 64);
  bool valid = true;
  ListenerSwitch item;
  const wchar_t* text = listeners;
  wchar_t name[64];
  while (NextListener(text, &item, &valid)) {
    const wchar_t* stateWord = item.state == 1 ? L"on" : L"off";
    CallOutcome outcome = CallManager(ManagerCall::kSwitch, item.type, item.state, kSwitchMs);
    if (outcome.kind != CallOutcome::kAnswered) {
      if (outcome.kind == CallOutcome::kTimedOut) {
        LogLine(install, L"switch the %s listener %s: no answer within %lu s", item.name, stateWord,
                kSwitchMs / 1000);
        ShowError(install,
                  L"The Brimlet Manager's %s listener could not be switched %s: the manager did "
                  L"not answer within %lu s (it may be hung).",
                  item.name, stateWord, kSwitchMs / 1000);
      } else {
        LogLine(install, L"switch the %s listener %s: the helper could not run (system error %lu)",
                item.name, stateWord, outcome.systemError);
        ShowError(install,
                  L"The Brimlet Manager's %s listener could not be switched %s: rundll32.exe "
                  L"could not run this package's custom action (system error %lu).",
                  item.name, stateWord, outcome.systemError);
      }
      return ERROR_INSTALL_FAILURE;
    }
    // Read back from the settings, as the manager reads them when it starts (sends nothing).
    DWORD stored = 0;
    DWORD read = BlGetCommStatus(item.type, &stored);
    ResultName(outcome.code, name, 64);
    LogLine(install, L"switch the %s listener %s: %s, last error %lu; read back: %lu", item.name,
            stateWord, name, outcome.lastError, read == BL_OK ? stored : 0xFFFFFFFF);
    if (outcome.code != BL_OK || read != BL_OK || stored != item.state) {
      ShowError(install,
                L"The Brimlet Manager's %s listener could not be switched %s: %s (system error "
                L"%lu).",
                item.name, stateWord, name, outcome.lastError);
      return ERROR_INSTALL_FAILURE;
    }
  }
  return ERROR_SUCCESS;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_actionsModule = module;
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}
