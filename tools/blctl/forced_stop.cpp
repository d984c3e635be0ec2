#include "forced_stop.h"

#include "calls.h"
#include "commands.h"
#include "library.h"
#include "system.h"
#include "time_limit.h"
#include "words.h"

#include <blapi.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace blctl {
namespace {

using manager_processes::ManagerWindow;

// The bound of the wait for the manager's window to go after its process was ended: its own,
// after kEndMilliseconds.
constexpr DWORD kWindowGoneMilliseconds = 10000;

// The ask of a forced stop, made on a thread of its own so that the time limit can end the wait
// for it while the call goes on: shared with that thread, which may outlive the wait.
struct Ask {
  std::mutex mutex;
  std::condition_variable done;
  bool returned = false;
  Outcome outcome;
};

// How often a forced stop looks whether the system counts the manager's window as hung while the
// ask goes on: the system says so only after about 5 s without a message taken, and the library's
// quit is a send that never gives up, so blctl asks again and again.
constexpr auto kHungLook = std::chrono::milliseconds(250);

// How an ask ended: the call returned, the time limit ran out, or the window was found hung.
enum class AskEnd { kReturned, kTimeLimit, kHung };

// Asks the manager to quit (BlSetAppStatus) and waits up to `seconds` for the call to return (0:
// without end), looking meanwhile whether the system counts `before`'s window as hung. A call
// still under way is left to return when the manager's process is ended.
AskEnd AskWithin(unsigned seconds, const ManagerWindow& before, Outcome* outcome) {
  auto ask = std::make_shared<Ask>();
  std::thread([ask, before] {
    Outcome answered = CallLibrary(
        "BlSetAppStatus", [] { return Blapi().SetAppStatus(APP_STOP, 0); }, before);
    std::lock_guard<std::mutex> lock(ask->mutex);
    ask->outcome = answered;
    ask->returned = true;
    ask->done.notify_one();
  }).detach();
  std::unique_lock<std::mutex> lock(ask->mutex);
  auto returned = [&] { return ask->returned; };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ask->done.wait_for(lock, kHungLook, returned)) {
    if (before.window != nullptr && sys::WindowHung(before.window)) {
      return AskEnd::kHung;
    }
    if (seconds != 0 && std::chrono::steady_clock::now() >= deadline) {
      return AskEnd::kTimeLimit;
    }
  }
  *outcome = ask->outcome;
  return AskEnd::kReturned;
}

// Whether a window of the process is still there, looking until it has gone or `milliseconds`
// have passed.
bool WindowStays(DWORD processId, DWORD milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    bool there = false;
    for (const ManagerWindow& window : manager_processes::ManagerWindows()) {
      there = there || window.processId == processId;
    }
    if (!there || std::chrono::steady_clock::now() >= deadline) {
      return there;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The outcome of ending the manager's process after an ask that `why` (no answer in time, or a
// refusal): BL_OK once its window has gone, else BL_ERR_STOP_FAILED with the system's error.
Outcome EndManager(const ManagerWindow& before, const std::string& why) {
  Outcome outcome;
  outcome.call = "BlSetAppStatus";
  outcome.manager = before;
  std::string pid = PidText(before.processId);
  DWORD error = manager_processes::EndProcess(before.processId, 1, kEndMilliseconds);
  if (error == 0 && WindowStays(before.processId, kWindowGoneMilliseconds)) {
    error = ERROR_TIMEOUT;
  }
  outcome.fields["ended"] = error == 0;
  if (error == 0) {
    outcome.code = BL_OK;
    outcome.sentence = "the manager (" + pid + ") " + why + "; its process was ended";
    outcome.sentenceNamesManager = true;
    return outcome;
  }
  outcome.code = BL_ERR_STOP_FAILED;
  outcome.systemError = error;
  outcome.sentence = "the manager (" + pid + ") " + why + ", and it could not be ended";
  outcome.sentenceNamesManager = true;
  if (error == ERROR_TIMEOUT) {
    outcome.explanation = "its process was ended, but its window is still there after " +
                          SecondsText(kWindowGoneMilliseconds / 1000);
  } else {
    outcome.explanation = "the system did not let blctl end its process";
    outcome.hint =
        "end it from a prompt with the rights over it (an administrator's, or its "
        "user's): " +
        EndCommand(before.processId) + " /F";
  }
  return outcome;
}

}  // namespace

int RunForcedStop(const char* action, unsigned aboutSeconds) {
  NoteSeveralManagers();
  NoteCopiesWithoutWindow();
  ManagerWindow before = manager_processes::FoundManagerWindow();
  manager_processes::WatchedProcess asked(before.window != nullptr ? before.processId : 0);
  Outcome outcome;
  AskEnd end = AskEnd::kReturned;
  {
    ProgressLine progress(aboutSeconds);
    end = AskWithin(TimeLimitSeconds(), before, &outcome);
  }
  bool returned = end == AskEnd::kReturned;
  DWORD exitCode = 0;
  bool refused =
      returned && outcome.code == BL_ERR_STOP_FAILED &&
      (outcome.systemError == ERROR_REQUEST_REFUSED || outcome.systemError == ERROR_TIMEOUT) &&
      !asked.Exited(0, &exitCode);
  bool forced = before.window != nullptr && (!returned || refused);
  if (forced) {
    outcome = EndManager(before,
                         returned ? "refused the quit"
                         : end == AskEnd::kHung
                             ? "hangs on the quit (the system counts its window as hung)"
                             : "did not answer the quit within " + SecondsText(TimeLimitSeconds()));
    outcome.fields["hung"] = end == AskEnd::kHung;
  } else {
    outcome.manager = before;
    if (outcome.code == BL_OK && before.window == nullptr) {
      outcome.sentence = "the manager was not running: nothing to stop";
    }
    ExplainRefusedQuit(before, asked, &outcome);
  }
  outcome.fields["action"] = action;
  outcome.fields["flags"] = 0;
  outcome.fields["forced"] = forced;
  outcome.explains = true;
  outcome.aboutManager = true;
  return Finish(outcome);
}

void ExplainRefusedQuit(const ManagerWindow& before, const manager_processes::WatchedProcess& asked,
                        Outcome* outcome) {
  if (before.window == nullptr || outcome->code != BL_ERR_STOP_FAILED ||
      outcome->systemError != ERROR_REQUEST_REFUSED) {
    return;
  }
  DWORD exitCode = 0;
  if (asked.Exited(0, &exitCode)) {
    outcome->explanation = "the manager (" + PidText(before.processId) + ") exited (code " +
                           std::to_string(exitCode) + ") without answering the quit";
    outcome->fields["exit_code"] = exitCode;
    return;
  }
  outcome->explanation =
      "the manager (" + PidText(before.processId) + ") did not acknowledge the quit";
  outcome->hint = "close it from its own window, or end it: " + EndCommand(before.processId) +
                  " (" + EndCommand(before.processId) + " /F to force)";
}

}  // namespace blctl
