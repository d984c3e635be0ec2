// blctl app: the manager stopped, started or restarted (BlSetAppStatus), its launch switches
// chosen by the words of the library's table of them (launch_switches.h): each switch's
// text without its leading blank, "-d" for " -d".
#include "calls.h"
#include "commands.h"
#include "library.h"
#include "stored_settings.h"
#include "system.h"
#include "time_limit.h"
#include "words.h"

#include <blapi.h>
#include <launch_switches.h>
#include <manager_waits.h>
#include <manager_processes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// "; likely because ...": the copy without a window that ran before a start, the likely cause of
// a started program that exits at once (the program's single-instance mark is that copy's).
std::string LikelyCause(const std::vector<manager_processes::ProgramProcess>& copiesBefore) {
  return copiesBefore.empty()
             ? std::string()
             : "; likely because a copy without a window (" +
                   PidText(copiesBefore.front().processId) + ") was running before the start";
}

// "0.4 s": a short time as the watch of a started program measured it.
std::string MeasuredSecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// The program a start launches, watched while the library's call runs. The library closes its
// handles to what it starts, so blctl finds the program itself: a new process whose parent is
// blctl (the library starts it from blctl's process) and whose program is the configured one,
// opened at first sight so that its exit code stays readable after it has gone. The library's
// own wait for the window goes on meanwhile, as it is: a launcher may start the manager.
class StartedProgramWatch {
 public:
  struct Seen {
    bool seen = false;
    bool exited = false;
    DWORD processId = 0;
    DWORD exitCode = 0;
    double seconds = 0;  // from the call's start to the exit, as far as blctl's looks tell
  };

  StartedProgramWatch(const std::string& program,
                      const std::vector<manager_processes::ProgramProcess>& copiesBefore,
                      ProgressLine* progress)
      : program_(program),
        copiesBefore_(copiesBefore),
        progress_(progress),
        start_(std::chrono::steady_clock::now()) {
    for (DWORD child : manager_processes::OwnChildProcesses()) {
      before_.push_back(child);
    }
    if (!program_.empty()) {
      thread_ = std::thread([this] { Watch(); });
    }
  }
  ~StartedProgramWatch() { Stop(); }
  StartedProgramWatch(const StartedProgramWatch&) = delete;
  StartedProgramWatch& operator=(const StartedProgramWatch&) = delete;

  // Ends the watch (at once) and gives what it saw.
  Seen Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
      thread_.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  // How often the watch looks: a program that ends sooner after its start may not be seen.
  static constexpr auto kLook = std::chrono::milliseconds(20);

  bool Known(DWORD processId) const {
    for (DWORD known : before_) {
      if (known == processId) {
        return true;
      }
    }
    return false;
  }

  // Each new child of blctl is opened at first sight and kept as a candidate until its program
  // can be read: a process that has only just been created may not tell it yet.
  void Look(manager_processes::WatchedProcess* watched) {
    for (DWORD child : manager_processes::OwnChildProcesses()) {
      if (!watched->IsOpen() && !Known(child)) {
        before_.push_back(child);
        candidates_.emplace_back(child);
      }
    }
    for (size_t i = 0; i < candidates_.size() && !watched->IsOpen();) {
      std::string program = candidates_[i].Program();
      if (candidates_[i].IsOpen() && program.empty()) {
        ++i;  // asked again at the next look
        continue;
      }
      if (candidates_[i].IsOpen() && manager_processes::SameProgram(program, program_)) {
        *watched = std::move(candidates_[i]);
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.seen = true;
        seen_.processId = watched->Id();
      }
      candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    DWORD code = 0;
    if (watched->IsOpen() && watched->Exited(0, &code)) {
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.exited = true;
        seen_.exitCode = code;
        seen_.seconds = seconds;
      }
      std::string exited = "the started program (" + PidText(watched->Id()) +
                           ") exited with code " + std::to_string(code) + " after " +
                           MeasuredSecondsText(seconds);
      progress_->Say(exited + "; waiting for the window anyway (a launcher may start the manager)");
      LearntWhileCalling(exited + LikelyCause(copiesBefore_));
    }
  }

  void Watch() {
    manager_processes::WatchedProcess watched;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_ && !seen_.exited) {
      lock.unlock();
      Look(&watched);
      lock.lock();
      wake_.wait_for(lock, kLook, [this] { return stopped_; });
    }
  }

  const std::string program_;
  const std::vector<manager_processes::ProgramProcess> copiesBefore_;
  ProgressLine* const progress_;
  const std::chrono::steady_clock::time_point start_;
  std::vector<DWORD> before_;  // blctl's children at the start, and each one looked at since
  std::vector<manager_processes::WatchedProcess> candidates_;  // new children, program not read
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  Seen seen_;
  std::thread thread_;
};

// The quit of a restart, watched while the library's one call runs: the library sends the quit
// and waits for it without end, and only then starts the program, so a manager that hangs on the
// quit would hold the call until the start's longer limit. When the old manager has not answered
// by the stop's limit (its window still there, its process running, nothing started from blctl),
// blctl gives up there, as `app stop` does, and says it is the quit that did not return. Only
// with the default limits: a --timeout bounds the whole command as the user chose.
class QuitWatch {
 public:
  QuitWatch(const ManagerWindow& before, const manager_processes::WatchedProcess& asked)
      : before_(before), asked_(asked), start_(std::chrono::steady_clock::now()) {
    for (DWORD child : manager_processes::OwnChildProcesses()) {
      children_.push_back(child);
    }
    if (before_.window != nullptr && !TimeLimitGiven() && TimeLimitSeconds() > kStopLimitSeconds) {
      thread_ = std::thread([this] { Watch(); });
    }
  }
  ~QuitWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  QuitWatch(const QuitWatch&) = delete;
  QuitWatch& operator=(const QuitWatch&) = delete;

 private:
  static constexpr auto kLook = std::chrono::milliseconds(100);

  // Whether the old manager has answered the quit as far as blctl can see: its window has gone,
  // its process has ended, or the library has gone on to start a program from blctl.
  bool Answered() const {
    DWORD code = 0;
    if (asked_.Exited(0, &code)) {
      return true;
    }
    bool windowThere = false;
    for (const ManagerWindow& window : manager_processes::ManagerWindows()) {
      windowThere = windowThere || window.window == before_.window;
    }
    if (!windowThere) {
      return true;
    }
    for (DWORD child : manager_processes::OwnChildProcesses()) {
      if (std::find(children_.begin(), children_.end(), child) == children_.end()) {
        return true;
      }
    }
    return false;
  }

  void Watch() {
    auto deadline = start_ + std::chrono::seconds(kStopLimitSeconds);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_) {
      lock.unlock();
      if (Answered()) {
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        TimeOutWith(kStopLimitSeconds,
                    "(the stop's default limit, which the quit of a restart keeps; --timeout "
                    "SECONDS sets another, --timeout 0 none)",
                    "the quit sent to " + ("the manager (" + PidText(before_.processId) + ")") +
                        " has not returned (it may be hung), so nothing was started");
      }
      lock.lock();
      wake_.wait_for(lock, kLook, [this] { return stopped_; });
    }
  }

  const ManagerWindow before_;
  const manager_processes::WatchedProcess& asked_;
  const std::chrono::steady_clock::time_point start_;
  std::vector<DWORD> children_;  // blctl's children before the call
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread thread_;
};

// A start that timed out waiting for the window: what became of the program it started, and the
// copy without a window that ran before the start, the likely cause of a program that exits at
// once (the program's single-instance mark is that copy's).
void ExplainStartedProgram(const StartedProgramWatch::Seen& seen,
                           const std::vector<manager_processes::ProgramProcess>& copiesBefore,
                           Outcome* outcome) {
  Json program = nullptr;
  if (seen.seen) {
    program = Json::object();
    program["pid"] = seen.processId;
    program["exit_code"] = seen.exited ? Json(seen.exitCode) : Json(nullptr);
    program["seconds"] = seen.exited ? Json(seen.seconds) : Json(nullptr);
  }
  outcome->fields["started_program"] = program;
  if (outcome->code != BL_ERR_LAUNCH_FAILED || outcome->systemError != ERROR_TIMEOUT ||
      (seen.seen && !seen.exited)) {
    return;
  }
  outcome->explanation =
      seen.seen ? "the started program (" + PidText(seen.processId) + ") exited with code " +
                      std::to_string(seen.exitCode) + " after " +
                      MeasuredSecondsText(seen.seconds) + ", and no manager window appeared"
                : std::string(
                      "a program started and exited before it could be seen, and no "
                      "manager window appeared");
  outcome->explanation += LikelyCause(copiesBefore);
  if (!copiesBefore.empty()) {
    outcome->hint =
        "end that copy (" + EndCommand(copiesBefore.front().processId) + " /F), then start again";
  }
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

// app stop --force: asks first, bounded by the time limit; when that limit ends the ask or the
// manager refuses the quit, ends its process and waits until its window has gone, and says which
// of the two stopped it.
int RunForcedStop(const AppAction& action) {
  NoteSeveralManagers();
  NoteCopiesWithoutWindow();
  ManagerWindow before = manager_processes::FoundManagerWindow();
  manager_processes::WatchedProcess asked(before.window != nullptr ? before.processId : 0);
  Outcome outcome;
  AskEnd end = AskEnd::kReturned;
  {
    ProgressLine progress(static_cast<unsigned>(action.aboutSeconds));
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
         "process; before a start or stop, lists the program's processes that run without a\n"
         "window. A start names the program it started when that exits before its window\n"
         "appears; a restart names the process that quit and the one that started.\n"
         "stop --force asks the same, within the time limit; when that limit ends the ask,\n"
         "when the system counts the manager's window as hung meanwhile (after about 5 s\n"
         "without a message taken) or when the manager refuses the quit, it ends the manager's\n"
         "process (within " +
         SecondsText(kEndMilliseconds / 1000) +
         ") and waits for its window to go, and says which of them stopped\n"
         "it: exit 0 once it has gone, 16 when it could not be ended.\n"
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
