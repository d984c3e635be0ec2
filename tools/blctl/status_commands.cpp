#include "status_commands.h"

#include "calls.h"
#include "commands.h"
#include "library.h"
#include "words.h"

#include <blapi.h>
#include <manager_processes.h>

#include <string>

namespace blctl {

Outcome CallVersion() {
  DWORD version = 0;
  Outcome outcome = CallLibrary("BlGetApiVersion", [&] { return Blapi().GetApiVersion(&version); });
  bool delivered = outcome.code == BL_OK;
  outcome.fields["version"] = delivered ? Json(version) : Json(nullptr);
  if (delivered) {
    outcome.shown = "version = " + Hex(version);
  }
  return outcome;
}

Outcome CallStatus() {
  Outcome outcome = CallManager("BlCheckApiStatus", [] { return Blapi().CheckApiStatus(); });
  if (outcome.code == BL_OK) {
    outcome.sentence = "the manager answers";
  }
  return outcome;
}

Outcome CallSyncStatus() {
  DWORD status = 0;
  Outcome outcome = CallManager("BlGetSyncStatus", [&] { return Blapi().GetSyncStatus(&status); });
  bool delivered = outcome.code == BL_OK;
  outcome.fields["syncing"] = delivered ? Json(status) : Json(nullptr);
  if (delivered) {
    outcome.shown = "syncing = " + std::to_string(status);
  }
  return outcome;
}

Outcome CallResetComm() {
  return CallManager("BlResetComm", [] { return Blapi().ResetComm(); });
}

// The manager's reply is the result. The library's own BL_ERR_NOT_RUNNING cannot be told from a
// manager that replies that same value, so blctl looks for the window itself: one that is there
// has replied. Any other reply is the manager's, whatever result code it looks like; 0 reads as
// BL_OK.
Outcome CallRefreshConduits() {
  Outcome outcome =
      CallManager("BlRefreshConduitInfo", [] { return Blapi().RefreshConduitInfo(); });
  DWORD reply = outcome.code;
  manager_processes::ManagerWindow after = manager_processes::FoundManagerWindow();
  bool notRunning = reply == BL_ERR_NOT_RUNNING && after.window == nullptr;
  outcome.managerValue = reply != BL_OK && !notRunning;
  if (reply == BL_ERR_NOT_RUNNING && !notRunning) {
    outcome.manager = after;  // the reply came from this one
  }
  outcome.fields["reply"] = notRunning ? Json(nullptr) : Json(reply);
  if (outcome.managerValue) {
    outcome.shown = "reply = " + Hex(reply);
  }
  return outcome;
}

namespace {

int RunVersion(const Command&, const Args&) { return Finish(CallVersion()); }

// The message commands: each notes several managers first, as every command that talks to one.
int RunStatus(const Command&, const Args&) {
  NoteSeveralManagers();
  return Finish(CallStatus());
}
int RunSyncStatus(const Command&, const Args&) {
  NoteSeveralManagers();
  return Finish(CallSyncStatus());
}
int RunResetComm(const Command&, const Args&) {
  NoteSeveralManagers();
  return Finish(CallResetComm());
}
int RunRefreshConduits(const Command&, const Args&) {
  NoteSeveralManagers();
  return Finish(CallRefreshConduits());
}

}  // namespace

const Command kVersionCommand = {
    "version",
    "version",
    [] { return std::string("Prints the library's interface version (BlGetApiVersion)."); },
    0,
    0,
    RunVersion,
    NoTimeLimit,
    false};

const Command kStatusCommand = {
    "status",
    "status",
    [] {
      return "Asks the running manager whether it is ready (BlCheckApiStatus): BL_OK when it\n"
             "acknowledges, with the manager's process id and program. Time limit " +
             SecondsText(kMessageLimitSeconds) + ".";
    },
    0,
    0,
    RunStatus,
    MessageTimeLimit,
    false};

const Command kSyncStatusCommand = {
    "sync-status",
    "sync-status",
    [] {
      return std::string(
          "Asks the running manager whether it is syncing (BlGetSyncStatus): syncing = 1 or 0.");
    },
    0,
    0,
    RunSyncStatus,
    MessageTimeLimit,
    false};

const Command kResetCommCommand = {
    "reset-comm",
    "reset-comm",
    [] {
      return std::string("Asks the running manager to reset its communications (BlResetComm).");
    },
    0,
    0,
    RunResetComm,
    MessageTimeLimit,
    false};

const Command kRefreshConduitsCommand = {
    "refresh-conduits",
    "refresh-conduits",
    [] {
      return std::string(
          "Asks the running manager to refresh its conduit information (BlRefreshConduitInfo) and\n"
          "prints its reply; a reply other than 0 is the manager's own and exits with status 3\n"
          "(whatever result code it looks like).");
    },
    0,
    0,
    RunRefreshConduits,
    MessageTimeLimit,
    false};

}  // namespace blctl
