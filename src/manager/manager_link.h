// ManagerLink: everything the library does to or about the Brimlet Manager: its window protocol
// (manager_window.cpp), its listener settings (manager_listeners.cpp) and its process
// (manager_process.cpp).
//
// The class holds no data: every operation looks the manager's window up afresh, so any thread
// may call any operation at any time, and a default-constructed object is as good as another.
// Sends wait for the manager's window procedure without a time limit; the waits poll the window
// (manager_waits.h: every 100 ms) on the caller's thread and neither pump nor dispatch the
// caller's messages.
//
// The system's reason for a failure travels up beside the result: the operations that can fail
// for a reason of the system take a `reason` out-parameter (ignored when null), which they write
// only when they return a failure code; the export sets the thread's last error from it once,
// just before it returns, because the clean-up on the way back (a text buffer's GlobalUnlock, for
// one) may overwrite the last error in between.
#pragma once

#include <windows.h>

#include "blapi.h"

class TextBuffer;
namespace manager_settings {
struct ListenerRow;
}

class ManagerLink {
 public:
  // The manager's top-level window (class "Vanterock", any title), or null when it is not running.
  HWND FindManagerWindow() const;

  // Looks the window up afresh and sends it MANAGER_API_MESSAGE with `command` and `value`,
  // waiting for the reply. False, with nothing sent and `reply` untouched, when there is no window.
  bool SendManagerCommand(WPARAM command, LPARAM value, LRESULT* reply) const;

  // The manager's answer in a reply: its low 32 bits. LRESULT is 64 bits wide in a 64-bit
  // process, and a 32-bit manager's answer reaches a 64-bit caller sign-extended (0x89ABCDEF as
  // 0xFFFFFFFF89ABCDEF), while a 32-bit caller never sees more than 32 bits; so the library only
  // ever looks at these, and a 32-bit and a 64-bit client get the same result from one manager.
  static DWORD ReplyValue(LRESULT reply) { return static_cast<DWORD>(reply); }

  // Whether a reply is the manager's acknowledgement, judged by its low 32 bits.
  static bool IsAcknowledgement(LRESULT reply) { return ReplyValue(reply) == MANAGER_ACK; }

  // Asks a running manager to quit: BL_OK when it acknowledges or when no manager runs,
  // BL_ERR_STOP_FAILED when it answers anything else.
  DWORD RequestManagerQuit() const;

  // 1 once the manager's window is gone; 0 when it is still there after manager_waits::kExitPolls
  // polls.
  int WaitForManagerExit() const;

  // 1 once the manager's window exists; 0 when it has not appeared after
  // manager_waits::kStartPolls polls.
  int WaitForManagerStart() const;

  // Listener settings (manager_listeners.cpp).
  // Switches the listener of `row` (one of manager_settings::kListenerRows) to `state` (0 or 1)
  // and answers with a result code of blapi.h; with BL_ERR_SETTING_WRITE, `reason` gets the
  // store's status of the failed write.
  DWORD SetListener(const manager_settings::ListenerRow& row, DWORD state,
                    DWORD* reason = nullptr) const;
  // The stored flag of "Brimlet Manager"/`valueName`, or `defaultState` when it cannot be read.
  DWORD ReadListenerSetting(const char* valueName, DWORD defaultState) const;
  // The settings store's own result code of writing the flag: 0, or a negative store code, with
  // the store's status in `status` unless that is null.
  int WriteListenerSetting(const char* valueName, DWORD state, LSTATUS* status = nullptr) const;

  // Process control (manager_process.cpp). On a failure, `reason` gets the system's reason:
  // ERROR_REQUEST_REFUSED for a refused quit, ERROR_TIMEOUT for a wait that ran out, and what
  // LaunchManager and ReadManagerPath report.
  DWORD ChangeAppStatus(DWORD action, DWORD flags, DWORD* reason = nullptr) const;
  // With BL_ERR_NO_PATH, what ReadManagerPath reports, or ERROR_NOT_ENOUGH_MEMORY when the
  // path's buffer could not be had; with BL_ERR_LAUNCH_FAILED, CreateProcessA's own error,
  // ERROR_TIMEOUT when the window did not appear in time, or ERROR_NOT_ENOUGH_MEMORY when the
  // command line could not be built.
  DWORD LaunchManager(DWORD flags, DWORD* reason = nullptr) const;
  // Appends the switches `flags` choose (launch_switches.h), in the table's order, to an empty
  // `command`; false when one of them could not be stored.
  bool AppendStartSwitches(DWORD flags, TextBuffer& command) const;
  // With BL_ERR_NO_PATH, the store's status of the failed read.
  DWORD ReadManagerPath(char* buffer, int* size, DWORD* reason = nullptr) const;
};

// Writes the system's reason for a failure where the caller asked for one (`reason` not null).
inline void ReportReason(DWORD* reason, DWORD value) {
  if (reason != nullptr) {
    *reason = value;
  }
}
