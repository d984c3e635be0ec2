#include "comm_command.h"

#include "calls.h"
#include "commands.h"
#include "library.h"
#include "results.h"
#include "words.h"

#include <blapi.h>
#include <manager_settings.h>
#include <manager_processes.h>

#include <string>

namespace blctl {
namespace {

using manager_processes::ManagerWindow;
using manager_settings::kListenerRows;

// The connection type of the listener named `name` (its row's index), or -1.
int FindListener(const char* name) {
  for (int type = 0; type < manager_settings::kListenerCount; ++type) {
    if (Is(name, kListenerRows[type].name)) {
      return type;
    }
  }
  return -1;
}

// A stored flag reads as on or off only when it is 1 or 0; any other value as its number.
std::string FlagText(DWORD state) {
  return state == 1 ? "on" : state == 0 ? "off" : std::to_string(state);
}

// The flag as the library reads it (its default when the setting cannot be read): what
// BlGetCommStatus gives, which reads the settings only and sends nothing.
DWORD ReadFlag(DWORD type) {
  DWORD state = 0;
  return Blapi().GetCommStatus(type, &state) == BL_OK ? state : 0xFFFFFFFF;
}

// Why a switch through the manager was not confirmed, from the flag read before and after it.
std::string UnconfirmedCause(DWORD before, DWORD after, DWORD wanted,
                             const ManagerWindow& manager) {
  std::string changed = "the flag read " + std::to_string(before) + " before the call and " +
                        std::to_string(after) + " after it, not " + std::to_string(wanted) +
                        ": something else changed it meanwhile; run the command again";
  if (manager.window == nullptr) {
    return changed;  // written here, no manager was asked: only another writer explains it
  }
  std::string who = "the manager (" + PidText(manager.processId) + ")";
  if (before != 0 && before != 1) {
    return "the flag read " + std::to_string(before) +
           " before the call (neither 0 nor 1), and the manager's toggle left " +
           std::to_string(after) + ": run the command again, or store a flag (blctl doctor)";
  }
  if (after == before) {
    return "the flag still reads " + std::to_string(after) + " after the toggle: " + who +
           " did not store the new state before answering";
  }
  return changed;
}

Outcome CallCommSet(DWORD type, DWORD state) {
  DWORD before = ReadFlag(type);
  Outcome outcome =
      CallManager("BlSetCommStatus", [&] { return Blapi().SetCommStatus(type, state); });
  outcome.fields["listener"] = kListenerRows[type].name;
  outcome.fields["state"] = state;
  outcome.explains = true;
  if (outcome.code == BL_ERR_NOT_CONFIRMED) {
    outcome.explanation = UnconfirmedCause(before, ReadFlag(type), state, outcome.manager);
  }
  return outcome;
}

int RunComm(const Command& self, const Args& args) {
  if (Is(args[0], "get")) {
    if (args.size() > 2) {
      return UsageError(&self, "get takes at most one listener");
    }
    if (args.size() == 2) {
      int type = FindListener(args[1]);
      if (type < 0) {
        return UsageError(&self, "the listener is local, modem or network");
      }
      return Finish(CallCommGet(static_cast<DWORD>(type)));
    }
    int status = kExitOk;
    for (int type = 0; type < manager_settings::kListenerCount; ++type) {
      status = FirstFailure(status, Finish(CallCommGet(static_cast<DWORD>(type))));
    }
    return status;
  }
  if (Is(args[0], "set")) {
    if (args.size() != 3) {
      return UsageError(&self, "set needs a listener and on or off");
    }
    int type = FindListener(args[1]);
    if (type < 0) {
      return UsageError(&self, "the listener is local, modem or network");
    }
    if (!Is(args[2], "on") && !Is(args[2], "off")) {
      return UsageError(&self, "the state is on or off");
    }
    NoteSeveralManagers();
    return Finish(CallCommSet(static_cast<DWORD>(type), Is(args[2], "on") ? 1 : 0));
  }
  return UsageError(&self, "needs get or set");
}

// get reads the settings only and sends nothing.
unsigned CommTimeLimit(const Args& args) {
  return !args.empty() && Is(args[0], "set") ? kMessageLimitSeconds : 0;
}

}  // namespace

Outcome CallCommGet(DWORD type) {
  DWORD state = 0;
  Outcome outcome =
      CallLibrary("BlGetCommStatus", [&] { return Blapi().GetCommStatus(type, &state); });
  bool delivered = outcome.code == BL_OK;
  const char* name = kListenerRows[type].name;
  outcome.fields["listener"] = name;
  outcome.fields["state"] = delivered ? Json(state) : Json(nullptr);
  if (delivered) {
    outcome.shown = std::string(name) + " = " + FlagText(state);
  }
  return outcome;
}

const Command kCommCommand = {
    "comm",
    "comm get [local|modem|network] | comm set local|modem|network on|off",
    [] {
      return "get: prints the stored listener flag of one connection type, or of all three\n"
             "(BlGetCommStatus); a flag other than 0 or 1 is printed as its number.\n"
             "set: switches one listener on or off (BlSetCommStatus): through the running "
             "manager,\n"
             "or in its settings when it is not running; then reads the flag back. Time limit " +
             SecondsText(kMessageLimitSeconds) +
             "\n"
             "for set; get sends nothing and has none.";
    },
    1,
    3,
    RunComm,
    CommTimeLimit,
    false};

}  // namespace blctl
