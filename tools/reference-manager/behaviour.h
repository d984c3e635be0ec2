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

// Which manager processes the misbehaviours and their counts span (count_scope.h).
enum class CountScope { kProcess, kFirst, kCase };

enum Listener { kLocalListener, kModemListener, kNetworkListener, kListenerCount };

// Which occurrences of its command a misbehaviour acts on, counted from 1 in this process: those
// after the first `after`, and of them the first `times` when `limited` (its _AFTER and _TIMES
// companions); every occurrence by default.
struct Occurrences {
  DWORD after = 0;
  bool limited = false;
  DWORD times = 0;

  bool Include(unsigned long long occurrence) const {
    return occurrence > after && (!limited || occurrence - after <= times);
  }
};

// A chosen value for one sub-command (a reply, or a late answer's milliseconds), and when.
struct ChosenForCommand {
  DWORD value = 0;
  Occurrences when;
};

// A setting as the environment gave it, kept for the log.
struct EnvironmentSetting {
  std::string name;
  std::string value;
  bool understood = false;
};

struct Behaviour {
  std::string logPath;  // empty: no log
  QuitMode quit = QuitMode::kAccept;
  Occurrences quitWhen;     // the other quits are accepted
  DWORD closeDelayMs = 0;   // after a quit that closes; kNever for "never"
  DWORD windowDelayMs = 0;  // before the window is created; kNever for "never"
  bool storesToggle[kListenerCount] = {true, true, true};
  Occurrences noStoreWhen;                    // counted for each listener's toggle on its own
  bool quiet = false;                         // the dialog, log and file-link commands open nothing
  std::map<DWORD, ChosenForCommand> replies;  // sub-command -> reply, replacing the usual one
  bool hangsOnCommand = false;                // on this sub-command of the private message
  DWORD hangCommand = 0;
  Occurrences hangCommandWhen;  // a hang or an exit takes _AFTER only: it acts once at most
  bool hangsOnMenuId = false;   // on this WM_COMMAND identifier (its low word)
  WORD hangMenuId = 0;
  Occurrences hangMenuIdWhen;
  bool multipleInstances = false;  // run beside other copies instead of ending at once
  bool exitsOnCommand = false;     // end the process on this sub-command, unanswered
  DWORD exitCommand = 0;
  Occurrences exitCommandWhen;
  bool exitsOnMenuId = false;  // the same on this WM_COMMAND identifier (its low word)
  WORD exitMenuId = 0;
  Occurrences exitMenuIdWhen;
  std::map<DWORD, ChosenForCommand> lateMs;  // sub-command -> milliseconds to wait before answering
  std::vector<EnvironmentSetting> settings;  // every BLAPI_REFMGR_ variable seen
  CountScope scope = CountScope::kProcess;
  // With scope "case": the occurrences the earlier processes of the log received, which this
  // process's counts go on from.
  std::map<DWORD, unsigned long long> earlierCommands;
  std::map<WORD, unsigned long long> earlierMenuIds;
};

// Reads every BLAPI_REFMGR_ variable of this process's environment. A value that cannot be
// understood leaves the well-behaved default in place and is marked so for the log. A _TIMES or
// _AFTER companion is read after every other variable, whatever the environment's order, and is
// understood only beside its own variable understood.
Behaviour ReadBehaviour();

// "123" or "0x7B": a 32-bit unsigned number, nothing else around it (as every tool reads one).
using tool_shared::ParseNumber;
