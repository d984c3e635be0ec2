// blctl app: the manager stopped, started or restarted (BlSetAppStatus) with the switches of a
// start; while the library's call runs, the program a start launches is watched, and so is a
// restart's quit. app stop --force asks and ends the manager's process itself.
#include "app_switches.h"
#include "calls.h"
#include "commands.h"
#include "forced_stop.h"
#include "library.h"
#include "quit_watch.h"
#include "results.h"
#include "started_program_watch.h"
#include "stored_settings.h"
#include "time_limit.h"
#include "words.h"

#include <blapi.h>
#include <manager_processes.h>
#include <manager_waits.h>

#include <memory>
#include <string>
#include <vector>

namespace blctl {
namespace {

using manager_processes::ManagerWindow;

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

bool IsForcedStop(const Args& args) {
  return args.size() == 2 && Is(args[0], "stop") && Is(args[1], "--force");
}

int RunApp(const Command& self, const Args& args) {
  const AppAction* action = FindAppAction(args[0]);
  if (action == nullptr) {
    return UsageError(&self, "needs stop, start or restart");
  }
  if (IsForcedStop(args)) {
    return RunForcedStop(action->word, static_cast<unsigned>(action->aboutSeconds));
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
  std::string program = starts ? ConfiguredProgram() : std::string();
  std::vector<manager_processes::ProgramProcess> copiesBefore =
      program.empty()
          ? std::vector<manager_processes::ProgramProcess>{}
          : manager_processes::CopiesWithoutWindow(program, manager_processes::ManagerWindows());
  Outcome outcome;
  StartedProgramWatch::Seen seen;
  {
    ProgressLine progress(static_cast<unsigned>(action->aboutSeconds));
    StartedProgramWatch watch(program, copiesBefore, &progress);
    std::unique_ptr<QuitWatch> quitWatch;
    if (action->action == APP_RESTART) {
      quitWatch = std::make_unique<QuitWatch>(before, asked);
    }
    outcome = CallLibrary(
        "BlSetAppStatus", [&] { return Blapi().SetAppStatus(action->action, flags); }, before);
    seen = watch.Stop();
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
      // The library starts again even after a quit that was not answered (a manager ended by
      // another blctl's --force, say): "quit" only where the old process closed its window itself
      // (it still runs) or ended with 0, else "exited".
      DWORD exitCode = 0;
      bool quit = !asked.Exited(0, &exitCode) || exitCode == 0;
      outcome.sentence = "the manager (" + PidText(before.processId) + ") " +
                         (quit ? "quit" : "exited (code " + std::to_string(exitCode) + ")") +
                         "; started (" + ManagerText(outcome.manager) + ")";
      outcome.sentenceNamesManager = true;
    } else if (outcome.manager.window != nullptr) {
      outcome.sentence = "the manager was not running; started";
    }
  }
  if (!ExplainAnotherManager(before, &outcome)) {
    ExplainRefusedQuit(before, asked, &outcome);
  }
  if (starts) {
    ExplainStartedProgram(seen, copiesBefore, &outcome);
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
         SwitchWordsForHelp() +
         ", or\n"
         "--flags VALUE for the raw launch flags. Starting a running manager does nothing.\n"
         "Stopping waits up to about " +
         std::to_string(manager_waits::kExitSeconds) +
         " s for its window to go, starting up to about " +
         std::to_string(manager_waits::kStartSeconds) +
         " s for it\n"
         "to appear; on a console a line counts the seconds meanwhile. On a failed start the\n"
         "program path that was read is printed, and where it is stored. Names the manager's\n"
         "process; before a start or stop, lists the program's processes that run without a\n"
         "window. A start names the program it started when that exits before its window\n"
         "appears; a restart names the process that quit and the one that started.\n"
         "stop --force asks the same, within the time limit; when that limit ends the ask,\n"
         "when the system counts the manager's window as hung meanwhile (after about 5 s\n"
         "without a message taken) or when the manager refuses the quit, it ends the manager's\n"
         "process (within " +
         SecondsText(kEndMilliseconds / 1000) +
         ") and waits for its window to go, and says which of them stopped\n"
         "it: exit " +
         std::to_string(kExitOk) + " once it has gone, " +
         std::to_string(ExitStatusOf(BL_ERR_STOP_FAILED)) +
         " when it could not be ended.\n"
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
