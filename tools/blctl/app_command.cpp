// blctl app: the manager stopped, started or restarted (BlSetAppStatus), its launch switches
// chosen by the words of the library's table of them (manager/launch_switches.h): each switch's
// text without its leading blank, "-d" for " -d".
#include "calls.h"
#include "commands.h"
#include "library.h"
#include "words.h"

#include <blapi.h>
#include <manager/launch_switches.h>
#include <manager/manager_waits.h>
#include <manager_processes.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace blctl {
namespace {

using manager_processes::ManagerWindow;

// The option word of a switch: its text on the manager's command line, without the blank.
const char* WordOf(const LaunchSwitch& launchSwitch) { return launchSwitch.text + 1; }

// The words of the switches, "-d, -r, ...", each followed by what `about` says of it.
std::string SwitchWords(std::string (*about)(const LaunchSwitch&)) {
  std::string words;
  for (const LaunchSwitch& launchSwitch : kLaunchSwitches) {
    words += (words.empty() ? "" : ", ") + std::string(WordOf(launchSwitch)) + about(launchSwitch);
  }
  return words;
}

std::string NothingMore(const LaunchSwitch&) { return ""; }

// " (ignored with -d)" for a switch that another one overrides.
std::string Overrider(const LaunchSwitch& launchSwitch) {
  for (const LaunchSwitch& other : kLaunchSwitches) {
    if (OverridingFlagOf(launchSwitch) != 0 && FlagOf(other) == OverridingFlagOf(launchSwitch)) {
      return std::string(" (ignored with ") + WordOf(other) + ")";
    }
  }
  return "";
}

// The launch flags from the manager's own switch names, or --flags VALUE for the raw bits.
bool ParseLaunchFlags(const Args& args, DWORD* flags, std::string* problem) {
  *flags = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (Is(args[i], "--flags")) {
      DWORD raw = 0;
      if (i + 1 >= args.size() || !ParseValue(args[i + 1], &raw)) {
        *problem = "--flags needs a 32-bit value";
        return false;
      }
      *flags |= raw;
      ++i;
      continue;
    }
    const LaunchSwitch* found = nullptr;
    for (const LaunchSwitch& launchSwitch : kLaunchSwitches) {
      if (Is(args[i], WordOf(launchSwitch))) {
        found = &launchSwitch;
      }
    }
    if (found == nullptr) {
      *problem = "unknown launch switch (use " + SwitchWords(NothingMore) + " or --flags VALUE)";
      return false;
    }
    *flags |= FlagOf(*found);
  }
  return true;
}

struct AppAction {
  const char* word;
  DWORD action;
  bool takesSwitches;
  int aboutSeconds;       // how long the library waits for the window, at most
  unsigned limitSeconds;  // blctl's default time limit: longer than the library's own waits
};
const AppAction kAppActions[] = {
    {"stop", APP_STOP, false, manager_waits::kExitSeconds, kStopLimitSeconds},
    {"start", APP_START, true, manager_waits::kStartSeconds, kStartLimitSeconds},
    {"restart", APP_RESTART, true, manager_waits::kExitSeconds + manager_waits::kStartSeconds,
     kStartLimitSeconds}};

const AppAction* FindAppAction(const char* word) {
  for (const AppAction& action : kAppActions) {
    if (Is(word, action.word)) {
      return &action;
    }
  }
  return nullptr;
}

// A stop (or the stop of a restart) whose wait ran out although the manager it asked has quit:
// the library's wait saw another manager's window. Says so instead of blaming the first.
bool ExplainAnotherManager(const ManagerWindow& before, Outcome* outcome) {
  if (before.window == nullptr || outcome->code != BL_ERR_STOP_FAILED ||
      outcome->systemError != ERROR_TIMEOUT) {
    return false;
  }
  std::vector<ManagerWindow> windows = manager_processes::ManagerWindows();
  for (const ManagerWindow& window : windows) {
    if (window.processId == before.processId) {
      return false;  // the one asked is still there
    }
  }
  if (windows.empty()) {
    return false;  // gone by now: it was only late
  }
  ManagerWindow other = manager_processes::FoundManagerWindow();
  if (other.window == nullptr) {
    other = windows.front();
  }
  outcome->manager = other;
  outcome->sentence = "the manager (" + PidText(before.processId) + ") quit; another one (" +
                      PidText(other.processId) + ") is still running: run blctl app stop again";
  outcome->sentenceNamesManager = true;
  outcome->explanation = "the library's wait for the window to go found the other one's window";
  return true;
}

// A quit the manager refused: which process, and the way on; or, when that process has gone
// meanwhile (`asked` was opened before the call), that it exited without answering, with its exit
// code, and no command to end what is gone.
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

bool IsForcedStop(const Args& args) {
  return args.size() == 2 && Is(args[0], "stop") && Is(args[1], "--force");
}

// app stop --force: the bound of ending the manager's process, and of the wait for its window to
// go after that; each its own, after the time limit that ended the ask.
constexpr DWORD kEndMilliseconds = 10000;
constexpr DWORD kWindowGoneMilliseconds = 10000;

// The ask of a forced stop, made on a thread of its own so that the time limit can end the wait
// for it while the call goes on: shared with that thread, which may outlive the wait.
struct Ask {
  std::mutex mutex;
  std::condition_variable done;
  bool returned = false;
  Outcome outcome;
};

// Asks the manager to quit (BlSetAppStatus) and waits up to `seconds` for the call to return (0:
// without end); false when the limit ran out first. A call still under way is left to return
// when the manager's process is ended.
bool AskWithin(unsigned seconds, const ManagerWindow& before, Outcome* outcome) {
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
  if (seconds == 0) {
    ask->done.wait(lock, returned);
  } else if (!ask->done.wait_for(lock, std::chrono::seconds(seconds), returned)) {
    return false;
  }
  *outcome = ask->outcome;
  return true;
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

// app stop --force: asks first, bounded by the time limit; when that limit ends the ask or the
// manager refuses the quit, ends its process and waits until its window has gone, and says which
// of the two stopped it.
int RunForcedStop(const AppAction& action) {
  NoteSeveralManagers();
  NoteCopiesWithoutWindow();
  ManagerWindow before = manager_processes::FoundManagerWindow();
  manager_processes::WatchedProcess asked(before.window != nullptr ? before.processId : 0);
  Outcome outcome;
  bool returned = false;
  {
    ProgressLine progress(static_cast<unsigned>(action.aboutSeconds));
    returned = AskWithin(TimeLimitSeconds(), before, &outcome);
  }
  DWORD exitCode = 0;
  bool refused =
      returned && outcome.code == BL_ERR_STOP_FAILED &&
      (outcome.systemError == ERROR_REQUEST_REFUSED || outcome.systemError == ERROR_TIMEOUT) &&
      !asked.Exited(0, &exitCode);
  bool forced = before.window != nullptr && (!returned || refused);
  if (forced) {
    outcome = EndManager(
        before, returned ? "refused the quit"
                         : "did not answer the quit within " + SecondsText(TimeLimitSeconds()));
  } else {
    outcome.manager = before;
    if (outcome.code == BL_OK && before.window == nullptr) {
      outcome.sentence = "the manager was not running: nothing to stop";
    }
    ExplainRefusedQuit(before, asked, &outcome);
  }
  outcome.fields["action"] = action.word;
  outcome.fields["flags"] = 0;
  outcome.fields["forced"] = forced;
  outcome.explains = true;
  outcome.aboutManager = true;
  return Finish(outcome);
}

int RunApp(const Command& self, const Args& args) {
  const AppAction* action = FindAppAction(args[0]);
  if (action == nullptr) {
    return UsageError(&self, "needs stop, start or restart");
  }
  if (IsForcedStop(args)) {
    return RunForcedStop(*action);
  }
  if (!action->takesSwitches && args.size() > 1) {
    return UsageError(&self, "stop takes no switches, only --force");
  }
  DWORD flags = 0;
  std::string problem;
  if (!ParseLaunchFlags(args, &flags, &problem)) {
    return UsageError(&self, problem.c_str());
  }
  bool starts = action->action != APP_STOP;
  NoteSeveralManagers();
  NoteCopiesWithoutWindow();
  ManagerWindow before = manager_processes::FoundManagerWindow();
  // Opened before the call, so that the exit code of a manager that exits on the quit stays
  // readable after it has gone.
  manager_processes::WatchedProcess asked(before.window != nullptr ? before.processId : 0);
  Outcome outcome;
  {
    ProgressLine progress(static_cast<unsigned>(action->aboutSeconds));
    outcome = CallLibrary(
        "BlSetAppStatus", [&] { return Blapi().SetAppStatus(action->action, flags); }, before);
  }
  outcome.fields["action"] = action->word;
  outcome.fields["flags"] = flags;
  outcome.withPath = true;
  outcome.explains = true;
  outcome.aboutManager = true;
  // A start names the manager that runs afterwards, a new one included; a stop the one it asked.
  outcome.manager = starts ? manager_processes::FoundManagerWindow() : before;
  if (action->action == APP_START && outcome.code == BL_OK && before.window != nullptr &&
      outcome.manager.processId == before.processId) {
    outcome.sentence = "already running (" + PidText(before.processId) + "); not started again" +
                       (flags != 0 ? ", so the switches are not applied: use restart" : "");
    outcome.sentenceNamesManager = true;
  }
  if (action->action == APP_STOP && outcome.code == BL_OK && before.window == nullptr) {
    outcome.sentence = "the manager was not running: nothing to stop";
  }
  // A restart names both processes: the one that quit and the one that started.
  if (action->action == APP_RESTART && outcome.code == BL_OK) {
    outcome.fields["quit_pid"] = before.window != nullptr ? Json(before.processId) : Json(nullptr);
    if (before.window != nullptr && outcome.manager.window != nullptr) {
      outcome.sentence = "the manager (" + PidText(before.processId) + ") quit; started (" +
                         ManagerText(outcome.manager) + ")";
      outcome.sentenceNamesManager = true;
    } else if (outcome.manager.window != nullptr) {
      outcome.sentence = "the manager was not running; started";
    }
  }
  if (!ExplainAnotherManager(before, &outcome)) {
    ExplainRefusedQuit(before, asked, &outcome);
  }
  if (starts && outcome.code == BL_ERR_LAUNCH_FAILED && outcome.systemError == ERROR_TIMEOUT) {
    NoteCopiesWithoutWindow();
  }
  return Finish(outcome);
}

unsigned AppTimeLimit(const Args& args) {
  const AppAction* action = args.empty() ? nullptr : FindAppAction(args[0]);
  return action != nullptr ? action->limitSeconds : 0;
}

std::string AppHelp() {
  return "Stops, starts or restarts the manager (BlSetAppStatus). SWITCHES choose the manager's\n"
         "command line when it is started: " +
         SwitchWords(Overrider) +
         ", or\n"
         "--flags VALUE for the raw launch flags. Starting a running manager does nothing.\n"
         "Stopping waits up to about " +
         std::to_string(manager_waits::kExitSeconds) +
         " s for its window to go, starting up to about " +
         std::to_string(manager_waits::kStartSeconds) +
         " s for it\n"
         "to appear; on a console a line counts the seconds meanwhile. On a failed start the\n"
         "program path that was read is printed, and where it is stored. Names the manager's\n"
         "process; before a start, lists the program's processes that run without a window.\n"
         "stop --force asks the same, within the time limit; when that limit ends the ask or the\n"
         "manager refuses the quit, it ends the manager's process (within " +
         SecondsText(kEndMilliseconds / 1000) +
         ") and waits for\n"
         "its window to go, and says which of the two stopped it: exit 0 once it has gone, 16\n"
         "when it could not be ended.\n"
         "Time limit " +
         SecondsText(kStopLimitSeconds) + " for stop, " + SecondsText(kStartLimitSeconds) +
         " for start and restart, unless --timeout sets another.";
}

}  // namespace

const Command kAppCommand = {
    "app",        "app stop [--force] | app start [SWITCHES] | app restart [SWITCHES]",
    AppHelp,      1,
    SIZE_MAX,     RunApp,
    AppTimeLimit, false,
    IsForcedStop};

}  // namespace blctl
