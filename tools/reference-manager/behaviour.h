// How this run of the reference manager departs from a well-behaved manager. Tests choose it
// through environment variables, which a process started by CreateProcessA inherits from its
// parent; README.md lists them.
#pragma once

#include <windows.h>

#include <number_text.h>

#include <map>
#include <string>
#include <vector>

// A delay that never ends: the window is never created, or never closed after a quit.
constexpr DWORD kNever = 0xFFFFFFFF;

enum class QuitMode {
  kAccept,          // reply MANAGER_ACK and close the window
  kRefuse,          // reply 0 and stay
  kRefuseAndClose,  // reply 0 but close the window all the same
};

enum Listener { kLocalListener, kModemListener, kNetworkListener, kListenerCount };

// A setting as the environment gave it, kept for the log.
struct EnvironmentSetting {
  std::string name;
  std::string value;
  bool understood = false;
};

struct Behaviour {
  std::string logPath;  // empty: no log
  QuitMode quit = QuitMode::kAccept;
  DWORD closeDelayMs = 0;   // after a quit that closes; kNever for "never"
  DWORD windowDelayMs = 0;  // before the window is created; kNever for "never"
  bool storesToggle[kListenerCount] = {true, true, true};
  bool quiet = false;              // the dialog, log and file-link commands open nothing
  std::map<DWORD, DWORD> replies;  // sub-command -> reply, replacing the usual one
  bool hangsOnCommand = false;     // on this sub-command of the private message
  DWORD hangCommand = 0;
  bool hangsOnMenuId = false;  // on this WM_COMMAND identifier (its low word)
  WORD hangMenuId = 0;
  bool multipleInstances = false;  // run beside other copies instead of ending at once
  bool exitsOnCommand = false;     // end the process on this sub-command, unanswered
  DWORD exitCommand = 0;
  bool exitsOnMenuId = false;  // the same on this WM_COMMAND identifier (its low word)
  WORD exitMenuId = 0;
  std::map<DWORD, DWORD> lateMs;  // sub-command -> milliseconds to wait before answering it
  std::vector<EnvironmentSetting> settings;  // every BLAPI_REFMGR_ variable seen
};

// Reads every BLAPI_REFMGR_ variable of this process's environment. A value that cannot be
// understood leaves the well-behaved default in place and is marked so for the log.
Behaviour ReadBehaviour();

// "123" or "0x7B": a 32-bit unsigned number, nothing else around it (as every tool reads one).
using tool_shared::ParseNumber;
