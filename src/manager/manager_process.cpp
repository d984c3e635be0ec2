// The manager's process: stopping it through its window, starting it from its program path with
// the switches the launch flags choose, and waiting for its window to go or come.
#include "launch_switches.h"
#include "manager/manager_link.h"
#include "manager_settings.h"

#include "blapi.h"
#include "settings/settings_store.h"
#include "text/text_buffer.h"

namespace {

// The room LaunchManager asks for the program path, terminating zero included.
using manager_settings::kPathBufferSize;

// The launch's creation flags: normal priority, and no console of the caller's (LaunchManager
// says why).
constexpr DWORD kManagerCreationFlags = NORMAL_PRIORITY_CLASS | DETACHED_PROCESS;

// The launched process is not tracked: its handles are closed on the spot, the thread's first,
// before the wait for its window, so that nothing is left open whatever the wait's outcome.
void CloseLaunchHandles(const PROCESS_INFORMATION& process) {
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The start-up record of the launch. The manager is a long-lived program of its own and gets
// none of the caller's handles: inheritance is off (see LaunchManager), and its three standard
// handles are null with STARTF_USESTDHANDLES, deliberately, because without the flag the system
// (Wine, at least) hands it the caller's standard streams all the same, and a caller whose output
// goes into a pipe would then wait for the manager to exit. Null handles need no inheritance: the
// flag asks for it only to pass real ones.
STARTUPINFOA ManagerStartupInfo() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_SHOWDEFAULT;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nullptr;
  startup.hStdError = nullptr;
  return startup;
}

// Ends the path that the read left in `buffer`, `size` bytes as the store reported them. A text
// stored without its terminating zero is handed over as read and may fill all 512 bytes offered;
// its zero then goes into the byte after them, which GetBuffer(513) makes sure lies inside the
// block (at no cost when the block has the usual 64 bytes of slack beyond the 512). False when
// the block cannot hold that byte.
bool TerminatePath(TextBuffer& path, char* buffer, int size) {
  if (size >= 0 && size < kPathBufferSize) {
    buffer[size] = '\0';
    return true;
  }
  char* room = path.GetBuffer(kPathBufferSize + 1);
  if (room == nullptr) {
    return false;
  }
  room[kPathBufferSize] = '\0';
  return true;
}

// Reads the program path into `path`'s block. GetBuffer answers null when it could not reserve
// the 512 bytes; the read is then not made at all, so it is never offered more room than the
// block really has, and the path counts as unreadable.
DWORD ReadPathInto(const ManagerLink& link, TextBuffer& path, DWORD* reason) {
  char* buffer = path.GetBuffer(kPathBufferSize);
  DWORD result = BL_ERR_NO_PATH;
  if (buffer == nullptr) {
    ReportReason(reason, ERROR_NOT_ENOUGH_MEMORY);
  } else {
    int size = kPathBufferSize;
    result = link.ReadManagerPath(buffer, &size, reason);
    if (result == BL_OK && !TerminatePath(path, buffer, size)) {
      ReportReason(reason, ERROR_NOT_ENOUGH_MEMORY);
      result = BL_ERR_NO_PATH;
    }
  }
  path.ReleaseBuffer(-1);
  return result;
}

// Starts the manager unless its window already exists; a running manager keeps the switches it
// was started with.
DWORD StartManager(const ManagerLink& link, DWORD flags, DWORD* reason) {
  if (link.FindManagerWindow() != nullptr) {
    return BL_OK;
  }
  return link.LaunchManager(flags, reason);
}

// The wait for the window to go, after the quit request: ERROR_TIMEOUT when it stays.
DWORD AwaitManagerExit(const ManagerLink& link, DWORD* reason) {
  if (link.WaitForManagerExit() == 1) {
    return BL_OK;
  }
  ReportReason(reason, ERROR_TIMEOUT);
  return BL_ERR_STOP_FAILED;
}

}  // namespace

DWORD ManagerLink::ChangeAppStatus(DWORD action, DWORD flags, DWORD* reason) const {
  switch (action) {
    case APP_STOP:
      if (RequestManagerQuit() != BL_OK) {
        ReportReason(reason, ERROR_REQUEST_REFUSED);
        return BL_ERR_STOP_FAILED;
      }
      return AwaitManagerExit(*this, reason);
    case APP_START:
      return StartManager(*this, flags, reason);
    case APP_RESTART: {
      // The quit's answer does not matter here: a manager that refuses it but closes its window
      // in time is started again all the same.
      RequestManagerQuit();
      DWORD stopped = AwaitManagerExit(*this, reason);
      if (stopped != BL_OK) {
        return stopped;
      }
      return StartManager(*this, flags, reason);
    }
    default:
      ReportReason(reason, ERROR_INVALID_PARAMETER);
      return BL_ERR_BAD_APP_ACTION;
  }
}

DWORD ManagerLink::LaunchManager(DWORD flags, DWORD* reason) const {
  TextBuffer path;
  TextBuffer command;
  if (ReadPathInto(*this, path, reason) != BL_OK) {
    return BL_ERR_NO_PATH;
  }
  // A switch its append could not store means that the command line's storage could not be had,
  // and the manager is not started without the switches asked for.
  if (!AppendStartSwitches(flags, command)) {
    ReportReason(reason, ERROR_NOT_ENOUGH_MEMORY);
    return BL_ERR_LAUNCH_FAILED;
  }

  STARTUPINFOA startup = ManagerStartupInfo();
  PROCESS_INFORMATION process = {};
  // The command line holds the switches only, not the program path: the manager reads them from
  // its command line as they are. CreateProcessA takes it as writable text; the ANSI function
  // does not write to it, and the text lies in writable memory all the same (the block, or the
  // shared empty text). Handle inheritance is off: nothing of the caller's is meant for the
  // manager, and its environment still passes through the null environment argument. For the
  // same reason it is started detached from the caller's console (DETACHED_PROCESS): the console
  // is one more thing of the caller's that a long-lived program must not hold. Left on it, the
  // manager keeps a console-subsystem caller's console window alive, and is ended with it; and
  // under Wine, in a terminal, the console's host then holds the caller's pipe, so that
  // `blctl app start | cat` would end only when the manager exits.
  BOOL created = CreateProcessA(path.CStr(), const_cast<char*>(command.CStr()), nullptr, nullptr,
                                FALSE, kManagerCreationFlags, nullptr, nullptr, &startup, &process);
  if (!created) {
    // Taken at once: the text buffers' clean-up on the way out may change the last error.
    ReportReason(reason, GetLastError());
    return BL_ERR_LAUNCH_FAILED;
  }
  CloseLaunchHandles(process);
  if (WaitForManagerStart() != 1) {
    ReportReason(reason, ERROR_TIMEOUT);
    return BL_ERR_LAUNCH_FAILED;
  }
  return BL_OK;
}

bool ManagerLink::AppendStartSwitches(DWORD flags, TextBuffer& command) const {
  // An append reports nothing, and adds at most its text: the command line, empty before, is
  // whole when it is as long as the switches appended. Every chosen switch is appended, as it
  // always was, whether or not an earlier one was stored.
  int expected = 0;
  for (const LaunchSwitch& launchSwitch : kLaunchSwitches) {
    if (IsChosen(launchSwitch, flags)) {
      command.AppendText(launchSwitch.text);
      expected += launchSwitch.length;
    }
  }
  return command.GetLength() == expected;
}

DWORD ManagerLink::ReadManagerPath(char* buffer, int* size, DWORD* reason) const {
  LSTATUS status = ERROR_SUCCESS;
  if (ReadSettingString(manager_settings::kCoreSection, manager_settings::kPathValue, buffer, size,
                        manager_settings::kPathDefault, &status) == SETTING_OK) {
    return BL_OK;
  }
  ReportReason(reason, static_cast<DWORD>(status));
  return BL_ERR_NO_PATH;
}
