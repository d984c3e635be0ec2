// ManagerLink: everything the library does to or about the Brimlet Manager: its window protocol
// (manager_window.cpp), its listener settings (manager_listeners.cpp) and its process
// (manager_process.cpp).
//
// The class holds no data: every operation looks the manager's window up afresh, so any thread
// may call any operation at any time, and a default-constructed object is as good as another.
// Sends wait for the manager's window procedure without a time limit; the waits poll the window
// every 100 ms on the caller's thread and neither pump nor dispatch the caller's messages.
#pragma once

#include <windows.h>

class TextBuffer;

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
  static bool IsAcknowledgement(LRESULT reply);

  // Asks a running manager to quit: BL_OK when it acknowledges or when no manager runs,
  // BL_ERR_STOP_FAILED when it answers anything else.
  DWORD RequestManagerQuit() const;

  // 1 once the manager's window is gone; 0 when it is still there after 60 polls (about 6 s).
  int WaitForManagerExit() const;

  // 1 once the manager's window exists; 0 when it has not appeared after 1200 polls (about 120 s).
  int WaitForManagerStart() const;

  // Listener settings (manager_listeners.cpp).
  // Each switches one listener to `state` (0 or 1) and answers with a result code of blapi.h.
  DWORD SetLocalListener(DWORD state) const;
  DWORD SetModemListener(DWORD state) const;
  DWORD SetNetworkListener(DWORD state) const;
  // The stored flag of "Brimlet Manager"/`valueName`, or `defaultState` when it cannot be read.
  DWORD ReadListenerSetting(const char* valueName, DWORD defaultState) const;
  // The settings store's own result code of writing the flag: 0, or a negative store code.
  int WriteListenerSetting(const char* valueName, DWORD state) const;

  // Process control (manager_process.cpp).
  DWORD ChangeAppStatus(DWORD action, DWORD flags) const;
  DWORD LaunchManager(DWORD flags) const;
  void AppendStartSwitches(DWORD flags, TextBuffer& command) const;
  DWORD ReadManagerPath(char* buffer, int* size) const;
};
