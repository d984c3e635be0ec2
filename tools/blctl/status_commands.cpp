#include "status_commands.h"

#include "calls.h"
#include "commands.h"
#include "library.h"
#include "output.h"
#include "words.h"

#include <blapi.h>
#include <manager_processes.h>

#include <cstdio>
#include <string>

namespace blctl {

Outcome CallVersion() {
  DWORD version = 0;
  Outcome outcome = CallLibrary("BlGetApiVersion", [&] { return Blapi().GetApiVersion(&version); });
  // Only BL_OK vouches for the out value. After any other code the field becomes null, so a failed
  // call can't be read as version 0.
  bool delivered = outcome.code == BL_OK;
  outcome.fields["version"] = delivered ? Json(version) : Json(nullptr);
  if (delivered) {
    outcome.shown = "version = " + Hex(version);
  }
  return outcome;
}

namespace {

// "2027-01-03 01:50:12": the local time of a process's start.
std::string StartText(const manager_processes::ProcessAge& age) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", age.year, age.month, age.day,
                age.hour, age.minute, age.second);
  return text;
}

// "3 d 2 h 5 min 7 s", from the largest unit that is not zero.
std::string DurationText(unsigned long long seconds) {
  const struct {
    unsigned long long size;
    const char* unit;
  } kUnits[] = {{86400, "d"}, {3600, "h"}, {60, "min"}};
  std::string text;
  for (const auto& unit : kUnits) {
    if (seconds >= unit.size || !text.empty()) {
      text += std::to_string(seconds / unit.size) + " " + unit.unit + " ";
      seconds %= unit.size;
    }
  }
  return text + std::to_string(seconds) + " s";
}

}  // namespace

Outcome CallStatus(std::string* startedLine) {
  Outcome outcome = CallManager("BlCheckApiStatus", [] { return Blapi().CheckApiStatus(); });
  if (outcome.code == BL_OK) {
    outcome.sentence = "the manager answers";
  }
  // When the manager that answered started, and for how long it has run (as `sc queryex` and
  // `systemctl status` tell of a service); null when it cannot be asked.
  manager_processes::ProcessAge age =
      outcome.code == BL_OK && outcome.manager.window != nullptr
          ? manager_processes::AgeOfProcess(outcome.manager.processId)
          : manager_processes::ProcessAge{};
  if (age.known) {
    std::string started = StartText(age);
    started[10] = 'T';  // ISO 8601's form in JSON
    outcome.fields["started"] = started;
    outcome.fields["running_seconds"] = age.runningSeconds;
    if (startedLine != nullptr) {
      *startedLine = "started: " + StartText(age) + " (local time), running for " +
                     DurationText(age.runningSeconds);
    }
  } else {
    outcome.fields["started"] = nullptr;
    outcome.fields["running_seconds"] = nullptr;
  }
  return outcome;
}

Outcome CallSyncStatus() {
  DWORD status = 0;
  Outcome outcome = CallManager("BlGetSyncStatus", [&] { return Blapi().GetSyncStatus(&status); });
  bool delivered = outcome.code == BL_OK;
  // 0 is a real answer here (not syncing), so a failed call has to give null instead of the
  // untouched initial 0.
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
    // A reply of the manager's own sets no last error: whatever the thread held is no cause.
    outcome.systemError = 0;
  }
  return outcome;
}

namespace {

// No manager is involved, so there is nothing to note about several of them.
int RunVersion(const Command&, const Args&) { return Finish(CallVersion()); }

// The message commands: each notes several managers first, as every command that talks to one.
int RunStatus(const Command&, const Args&) {
  NoteSeveralManagers();
  NoteCopiesWithoutWindow();
  std::string started;
  int status = Finish(CallStatus(&started));
  // On a line of its own after the status line, which ends with the manager's program; JSON has
  // it in the object.
  if (!started.empty() && !out::JsonWanted()) {
    out::Line(started);
  }
  return status;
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
             "acknowledges, with the manager's process id and program, and a line that tells\n"
             "when the manager started and for how long it has run. Time limit " +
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
