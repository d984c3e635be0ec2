// blctl probe: every query and request that changes nothing lasting, one line each, whatever
// the ones before returned. It never stops, starts or switches anything.
#include "calls.h"
#include "comm_command.h"
#include "commands.h"
#include "results.h"
#include "show_command.h"
#include "status_commands.h"

#include <manager_settings.h>

#include <string>
#include <vector>

namespace blctl {
namespace {

int RunProbe(const Command&, const Args&) {
  NoteSeveralManagers();
  // The braced list is evaluated left to right, so these three calls run in the order written.
  // Every outcome is gathered before the first one is printed.
  std::vector<Outcome> outcomes = {CallVersion(), CallStatus(), CallSyncStatus()};
  // Types run from 0 to kListenerCount - 1. The help text below speaks of three flags, so it has
  // to change along with that constant.
  for (int type = 0; type < manager_settings::kListenerCount; ++type) {
    outcomes.push_back(CallCommGet(static_cast<DWORD>(type)));
  }
  // CallShow dereferences its lookup without a null check, so each word here must be one that
  // kDisplays lists. The 0 is ignored for custom and setup but passed on for log and file-link.
  outcomes.push_back(CallShow("custom", 0));
  outcomes.push_back(CallShow("setup", 0));
  outcomes.push_back(CallShow("log", 0));
  outcomes.push_back(CallResetComm());
  outcomes.push_back(CallRefreshConduits());
  outcomes.push_back(CallShow("file-link", 0));
  int status = kExitOk;
  for (const Outcome& outcome : outcomes) {
    Print(outcome);
    status = FirstFailure(status, ExitStatusOf(outcome));
  }
  return status;
}

}  // namespace

const Command kProbeCommand = {
    "probe",
    "probe",
    [] {
      return "Calls every query and request that changes nothing lasting, one line each: "
             "version,\n"
             "status, sync status, the three listener flags, the dialogs, the log, the reset, the\n"
             "refresh and the file link. Never stops, starts or switches anything. Time limit " +
             SecondsText(kMessageLimitSeconds) + ".";
    },
    0,
    0,
    RunProbe,
    MessageTimeLimit,
    false};

}  // namespace blctl
