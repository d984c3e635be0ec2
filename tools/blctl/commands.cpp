#include "commands.h"

#include "doctor.h"
#include "library.h"
#include "output.h"
#include "results.h"
#include "stored_settings.h"
#include "system.h"
#include "watch.h"

#include <blapi.h>
#include <manager/manager_settings.h>
#include <manager_processes.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace blctl {
namespace {

bool Is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

bool ParseValue(const char* text, DWORD* value) {
  unsigned long long parsed = 0;
  if (!ParseNumber(text, 0xFFFFFFFFull, &parsed)) {
    return false;
  }
  *value = static_cast<DWORD>(parsed);
  return true;
}

using manager_processes::ManagerWindow;

// The system's error numbers that blctl reads itself (winerror.h; the native build's stand-in
// does not define them all).
constexpr DWORD kErrorTimeout = 1460;         // ERROR_TIMEOUT
constexpr DWORD kErrorRequestRefused = 4320;  // ERROR_REQUEST_REFUSED

std::string EndCommand(DWORD processId) { return "taskkill /PID " + std::to_string(processId); }

std::string PidText(DWORD processId) { return "pid " + std::to_string(processId); }

// Makes one call of the library: names it, and the manager it goes to, for the time limit, and
// reads the system's reason as soon as it has returned.
template <typename Function>
Outcome CallLibrary(const char* call, Function function,
                    const ManagerWindow& manager = {nullptr, 0, ""}) {
  Calling(call, manager);
  Outcome outcome;
  outcome.code = function();
  outcome.systemError = SystemReasonFor(outcome.code);
  outcome.call = call;
  Calling("blctl");
  return outcome;
}

// A call that sends to the manager: the window is looked up first as the library looks it up, so
// that the outcome names its process; on a console a line counts the seconds once the manager
// has not answered for a while. A manager that was not there is named as none.
template <typename Function>
Outcome CallManager(const char* call, Function function) {
  ManagerWindow manager = manager_processes::FoundManagerWindow();
  Outcome outcome;
  {
    std::unique_ptr<ProgressLine> waiting = ProgressLine::ForAnswer(manager.processId);
    outcome = CallLibrary(call, function, manager);
  }
  outcome.aboutManager = true;
  if (outcome.code != BL_ERR_NOT_RUNNING) {
    outcome.manager = manager;
  }
  return outcome;
}

// On standard error, a note (a line of text, or a JSON object with --json).
void Note(const std::string& kind, const std::string& text, Json details) {
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["note"] = kind;
    for (const auto& field : details.items()) {
      object[field.key()] = field.value();
    }
    object["message"] = out::Utf8(text);
    out::ErrorObject(object);
  } else {
    out::Error("note: " + text + "\n");
  }
}

// When more than one manager window exists: their number, their processes, and the one the
// library talks to (the one FindWindowA gives). For every command that talks to the manager.
void NoteSeveralManagers() {
  std::vector<ManagerWindow> windows = manager_processes::ManagerWindows();
  if (windows.size() < 2) {
    return;
  }
  ManagerWindow found = manager_processes::FoundManagerWindow();
  std::string pids;
  Json list = Json::array();
  for (const ManagerWindow& window : windows) {
    pids += (pids.empty() ? "" : ", ") + std::to_string(window.processId);
    list.push_back(window.processId);
  }
  Note("several managers",
       std::to_string(windows.size()) + " manager windows are open (pids " + pids +
           "); the library talks to " + PidText(found.processId) +
           ", the one FindWindowA finds: blctl doctor",
       {{"pids", list}, {"talks_to", found.processId}});
}

// The configured program path, when it is a text the library would launch; else "".
std::string ConfiguredProgram() {
  RawValue value = ReadRawValue(manager_settings::kCoreSection, manager_settings::kPathValue);
  return value.status == ERROR_SUCCESS && value.type == REG_SZ ? value.Text() : std::string();
}

// The processes of the configured program that run without a manager window (doctor's check),
// each with the command that ends it. The start goes ahead whatever this finds.
void NoteCopiesWithoutWindow() {
  std::string program = ConfiguredProgram();
  if (program.empty()) {
    return;
  }
  for (const manager_processes::ProgramProcess& copy :
       manager_processes::CopiesWithoutWindow(program, manager_processes::ManagerWindows())) {
    std::string end = EndCommand(copy.processId) + " /F";
    Note("copy without window",
         "process " + std::to_string(copy.processId) + " of \"" + copy.program +
             "\" runs without a manager window (a start that timed out leaves one running); end "
             "it: " +
             end,
         {{"pid", copy.processId}, {"program", out::Utf8(copy.program)}, {"end", end}});
  }
}

// --- the calls -------------------------------------------------------------------------------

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

struct Listener {
  const char* name;
  DWORD type;
};
const Listener kListeners[] = {
    {"local", CONN_LOCAL}, {"modem", CONN_MODEM}, {"network", CONN_NETWORK}};

const Listener* FindListener(const char* name) {
  for (const Listener& listener : kListeners) {
    if (Is(name, listener.name)) {
      return &listener;
    }
  }
  return nullptr;
}

// A stored flag reads as on or off only when it is 1 or 0; any other value as its number.
std::string FlagText(DWORD state) {
  return state == 1 ? "on" : state == 0 ? "off" : std::to_string(state);
}

Outcome CallCommGet(const Listener& listener) {
  DWORD state = 0;
  Outcome outcome =
      CallLibrary("BlGetCommStatus", [&] { return Blapi().GetCommStatus(listener.type, &state); });
  bool delivered = outcome.code == BL_OK;
  outcome.fields["listener"] = listener.name;
  outcome.fields["state"] = delivered ? Json(state) : Json(nullptr);
  if (delivered) {
    outcome.shown = std::string(listener.name) + " = " + FlagText(state);
  }
  return outcome;
}

// The flag as the library reads it (its default when the setting cannot be read): what
// BlGetCommStatus gives, which reads the settings only and sends nothing.
DWORD ReadFlag(const Listener& listener) {
  DWORD state = 0;
  return Blapi().GetCommStatus(listener.type, &state) == BL_OK ? state : 0xFFFFFFFF;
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

Outcome CallCommSet(const Listener& listener, DWORD state) {
  DWORD before = ReadFlag(listener);
  Outcome outcome =
      CallManager("BlSetCommStatus", [&] { return Blapi().SetCommStatus(listener.type, state); });
  outcome.fields["listener"] = listener.name;
  outcome.fields["state"] = state;
  outcome.explains = true;
  if (outcome.code == BL_ERR_NOT_CONFIRMED) {
    outcome.explanation = UnconfirmedCause(before, ReadFlag(listener), state, outcome.manager);
  }
  return outcome;
}

// The manager's reply is the result. The library's own BL_ERR_NOT_RUNNING cannot be told from a
// manager that replies that same value, so blctl looks for the window itself: one that is there
// has replied. Any other reply is the manager's, whatever result code it looks like; 0 reads as
// BL_OK.
Outcome CallRefreshConduits() {
  Outcome outcome =
      CallManager("BlRefreshConduitInfo", [] { return Blapi().RefreshConduitInfo(); });
  DWORD reply = outcome.code;
  ManagerWindow after = manager_processes::FoundManagerWindow();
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

Outcome CallWithValue(const char* call, DWORD (*function)(DWORD), DWORD value) {
  Outcome outcome = CallManager(call, [&] { return function(value); });
  outcome.fields["value"] = value;
  return outcome;
}

int Finish(const Outcome& outcome) {
  Print(outcome);
  return outcome.managerValue ? kExitManagerValue : ExitStatusOf(outcome.code);
}

// The first failure among several calls' statuses.
int FirstFailure(int status, int next) { return status == kExitOk ? next : status; }

// --- the commands ----------------------------------------------------------------------------

int RunVersion(const Command&, const Args&) { return Finish(CallVersion()); }
DWORD ResetComm() { return Blapi().ResetComm(); }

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
  return Finish(CallManager("BlResetComm", ResetComm));
}
int RunRefreshConduits(const Command&, const Args&) {
  NoteSeveralManagers();
  return Finish(CallRefreshConduits());
}

int RunComm(const Command& self, const Args& args) {
  if (Is(args[0], "get")) {
    if (args.size() > 2) {
      return UsageError(&self, "get takes at most one listener");
    }
    if (args.size() == 2) {
      const Listener* listener = FindListener(args[1]);
      if (listener == nullptr) {
        return UsageError(&self, "the listener is local, modem or network");
      }
      return Finish(CallCommGet(*listener));
    }
    int status = kExitOk;
    for (const Listener& listener : kListeners) {
      status = FirstFailure(status, Finish(CallCommGet(listener)));
    }
    return status;
  }
  if (Is(args[0], "set")) {
    if (args.size() != 3) {
      return UsageError(&self, "set needs a listener and on or off");
    }
    const Listener* listener = FindListener(args[1]);
    if (listener == nullptr) {
      return UsageError(&self, "the listener is local, modem or network");
    }
    if (!Is(args[2], "on") && !Is(args[2], "off")) {
      return UsageError(&self, "the state is on or off");
    }
    NoteSeveralManagers();
    return Finish(CallCommSet(*listener, Is(args[2], "on") ? 1 : 0));
  }
  return UsageError(&self, "needs get or set");
}

struct LaunchSwitch {
  const char* word;
  DWORD flag;
};
const LaunchSwitch kLaunchSwitches[] = {
    {"-d", LAUNCH_FLAG_D},   {"-r", LAUNCH_FLAG_R},   {"-v", LAUNCH_FLAG_V},
    {"-l1", LAUNCH_FLAG_L1}, {"-l2", LAUNCH_FLAG_L2}, {"-c", LAUNCH_FLAG_C},
};

// The launch flags from the manager's own switch names, or --flags VALUE for the raw bits.
bool ParseLaunchFlags(const Args& args, DWORD* flags, const char** problem) {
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
      if (Is(args[i], launchSwitch.word)) {
        found = &launchSwitch;
      }
    }
    if (found == nullptr) {
      *problem = "unknown launch switch (use -d, -r, -v, -l1, -l2, -c or --flags VALUE)";
      return false;
    }
    *flags |= found->flag;
  }
  return true;
}

struct AppAction {
  const char* word;
  DWORD action;
  bool takesSwitches;
  unsigned aboutSeconds;  // how long the library waits for the window, at most
  unsigned limitSeconds;  // blctl's default time limit: longer than the library's own waits
};
const AppAction kAppActions[] = {{"stop", APP_STOP, false, 6, 40},
                                 {"start", APP_START, true, 120, 160},
                                 {"restart", APP_RESTART, true, 126, 160}};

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
      outcome->systemError != kErrorTimeout) {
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

// A quit the manager refused: which process, and the way on.
void ExplainRefusedQuit(const ManagerWindow& before, Outcome* outcome) {
  if (before.window == nullptr || outcome->code != BL_ERR_STOP_FAILED ||
      outcome->systemError != kErrorRequestRefused) {
    return;
  }
  outcome->explanation =
      "the manager (" + PidText(before.processId) + ") did not acknowledge the quit";
  outcome->hint = "close it from its own window, or end it: " + EndCommand(before.processId) +
                  " (" + EndCommand(before.processId) + " /F to force)";
}

int RunApp(const Command& self, const Args& args) {
  const AppAction* action = FindAppAction(args[0]);
  if (action == nullptr) {
    return UsageError(&self, "needs stop, start or restart");
  }
  if (!action->takesSwitches && args.size() > 1) {
    return UsageError(&self, "stop takes no switches");
  }
  DWORD flags = 0;
  const char* problem = nullptr;
  if (!ParseLaunchFlags(args, &flags, &problem)) {
    return UsageError(&self, problem);
  }
  bool starts = action->action != APP_STOP;
  NoteSeveralManagers();
  if (starts) {
    NoteCopiesWithoutWindow();
  }
  ManagerWindow before = manager_processes::FoundManagerWindow();
  Outcome outcome;
  {
    ProgressLine progress(action->aboutSeconds);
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
    outcome.sentence = "already running (" + PidText(before.processId) +
                       "); not started again, so the switches are not applied: use restart";
    outcome.sentenceNamesManager = true;
  }
  if (!ExplainAnotherManager(before, &outcome)) {
    ExplainRefusedQuit(before, &outcome);
  }
  if (starts && outcome.code == BL_ERR_LAUNCH_FAILED && outcome.systemError == kErrorTimeout) {
    NoteCopiesWithoutWindow();
  }
  return Finish(outcome);
}

struct Display {
  const char* word;
  const char* call;
  DWORD (*plain)();
  DWORD (*withValue)(DWORD);
};
// Plain functions over the exports, which are stdcall on 32-bit x86 and so fit no plain pointer.
DWORD SetupDlg() { return Blapi().DisplaySetupDlg(); }
DWORD CustomDlg() { return Blapi().DisplayCustomDlg(); }
DWORD ShowLog(DWORD value) { return Blapi().DisplayLog(value); }
DWORD FileLink(DWORD value) { return Blapi().DisplayFileLink(value); }
const Display kDisplays[] = {
    {"setup", "BlDisplaySetupDlg", SetupDlg, nullptr},
    {"custom", "BlDisplayCustomDlg", CustomDlg, nullptr},
    {"log", "BlDisplayLog", nullptr, ShowLog},
    {"file-link", "BlDisplayFileLink", nullptr, FileLink},
};

int RunShow(const Command& self, const Args& args) {
  for (const Display& display : kDisplays) {
    if (!Is(args[0], display.word)) {
      continue;
    }
    if (display.plain != nullptr) {
      if (args.size() != 1) {
        return UsageError(&self, "setup and custom take no value");
      }
      NoteSeveralManagers();
      return Finish(CallManager(display.call, display.plain));
    }
    DWORD value = 0;
    if (args.size() != 2 || !ParseValue(args[1], &value)) {
      return UsageError(&self, "log and file-link need one 32-bit value");
    }
    NoteSeveralManagers();
    return Finish(CallWithValue(display.call, display.withValue, value));
  }
  return UsageError(&self, "needs setup, custom, log N or file-link N");
}

// Every query and request that changes nothing lasting, one line each, whatever the ones before
// returned. It never stops, starts or switches anything.
int RunProbe(const Command&, const Args&) {
  NoteSeveralManagers();
  std::vector<Outcome> outcomes = {CallVersion(), CallStatus(), CallSyncStatus()};
  for (const Listener& listener : kListeners) {
    outcomes.push_back(CallCommGet(listener));
  }
  outcomes.push_back(CallManager("BlDisplayCustomDlg", CustomDlg));
  outcomes.push_back(CallManager("BlDisplaySetupDlg", SetupDlg));
  outcomes.push_back(CallWithValue("BlDisplayLog", ShowLog, 0));
  outcomes.push_back(CallManager("BlResetComm", ResetComm));
  outcomes.push_back(CallRefreshConduits());
  outcomes.push_back(CallWithValue("BlDisplayFileLink", FileLink, 0));
  int status = kExitOk;
  for (const Outcome& outcome : outcomes) {
    Print(outcome);
    status =
        FirstFailure(status, outcome.managerValue ? kExitManagerValue : ExitStatusOf(outcome.code));
  }
  return status;
}

// --- wait ------------------------------------------------------------------------------------

constexpr unsigned kDefaultWaitSeconds = 120;
constexpr DWORD kWaitProbeMilliseconds = 1000;  // one bounded status query, at most
constexpr auto kWaitPoll = std::chrono::milliseconds(100);

// The process of a manager window that acknowledges the status query within the time left, or 0.
DWORD AnsweringManager(std::chrono::steady_clock::time_point deadline) {
  for (const manager_processes::ManagerWindow& window : manager_processes::ManagerWindows()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return 0;
    }
    DWORD bound = static_cast<DWORD>(left.count()) < kWaitProbeMilliseconds
                      ? static_cast<DWORD>(left.count())
                      : kWaitProbeMilliseconds;
    sys::SendResult result =
        sys::BoundedSend(window.window, MANAGER_API_MESSAGE, CMD_STATUS, 0, bound);
    if (result.answered && result.reply == MANAGER_ACK) {
      return window.processId;
    }
  }
  return 0;
}

int RunWait(const Command& self, const Args& args) {
  bool running = Is(args[0], "running");
  if (!running && !Is(args[0], "stopped")) {
    return UsageError(&self, "needs running or stopped");
  }
  if (!sys::Available()) {
    out::Error("blctl wait: watching the manager's windows is not available on this build\n");
    return kExitProblem;
  }
  // --timeout 0 waits without a bound.
  unsigned limit = TimeLimitGiven() ? TimeLimitSeconds() : kDefaultWaitSeconds;
  auto start = std::chrono::steady_clock::now();
  auto deadline = limit != 0 ? start + std::chrono::seconds(limit)
                             : std::chrono::steady_clock::time_point::max();
  DWORD processId = 0;
  bool reached = false;
  for (;;) {
    if (running) {
      processId = AnsweringManager(deadline);
      reached = processId != 0;
    } else {
      reached = manager_processes::ManagerWindows().empty();
    }
    auto now = std::chrono::steady_clock::now();
    if (reached || now >= deadline) {
      break;
    }
    std::this_thread::sleep_for(deadline - now < kWaitPoll ? deadline - now : kWaitPoll);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["call"] = "wait";
    object["state"] = args[0];
    object["reached"] = reached;
    object["seconds"] = seconds;
    object["limit"] = limit;
    object["process_id"] = processId != 0 ? Json(processId) : Json(nullptr);
    out::Object(object);
  } else if (reached) {
    out::Line(std::string("wait ") + args[0] + ": reached after " + elapsed + " s" +
              (processId != 0 ? " (process " + std::to_string(processId) + ")" : ""));
  } else {
    out::Line(std::string("wait ") + args[0] + ": not reached within " + std::to_string(limit) +
              " s");
  }
  return reached ? kExitOk : kExitTimedOut;
}

int RunDoctorCommand(const Command&, const Args&) { return RunDoctor(); }

// --- the table -------------------------------------------------------------------------------

const Command kCommands[] = {
    {"version", "version", "Prints the library's interface version (BlGetApiVersion).", 0, 0,
     RunVersion, false},
    {"status", "status",
     "Asks the running manager whether it is ready (BlCheckApiStatus): BL_OK when it\n"
     "acknowledges, with the manager's process id and program. Time limit 30 s.",
     0, 0, RunStatus, false},
    {"sync-status", "sync-status",
     "Asks the running manager whether it is syncing (BlGetSyncStatus): syncing = 1 or 0.", 0, 0,
     RunSyncStatus, false},
    {"comm", "comm get [local|modem|network] | comm set local|modem|network on|off",
     "get: prints the stored listener flag of one connection type, or of all three\n"
     "(BlGetCommStatus); a flag other than 0 or 1 is printed as its number.\n"
     "set: switches one listener on or off (BlSetCommStatus): through the running manager,\n"
     "or in its settings when it is not running; then reads the flag back. Time limit 30 s\n"
     "for set; get sends nothing and has none.",
     1, 3, RunComm, false},
    {"app", "app stop | app start [SWITCHES] | app restart [SWITCHES]",
     "Stops, starts or restarts the manager (BlSetAppStatus). SWITCHES choose the manager's\n"
     "command line when it is started: -d, -r (ignored with -d), -v, -l1, -l2, -c, or\n"
     "--flags VALUE for the raw launch flags. Starting a running manager does nothing.\n"
     "Stopping waits up to about 6 s for its window to go, starting up to about 120 s for it\n"
     "to appear; on a console a line counts the seconds meanwhile. On a failed start the\n"
     "program path that was read is printed, and where it is stored. Names the manager's\n"
     "process; before a start, lists the program's processes that run without a window.\n"
     "Time limit 40 s for stop, 160 s for start and restart, unless --timeout sets another.",
     1, SIZE_MAX, RunApp, false},
    {"show", "show setup | show custom | show log N | show file-link N",
     "Asks the running manager to show its setup or custom dialog, its log or a file link\n"
     "(BlDisplaySetupDlg, BlDisplayCustomDlg, BlDisplayLog, BlDisplayFileLink). N is a 32-bit\n"
     "value, decimal or 0x-prefixed hexadecimal, passed on to the manager as it is. No time\n"
     "limit unless --timeout sets one: the manager may hold the call while its dialog is open.",
     1, 2, RunShow, false},
    {"reset-comm", "reset-comm",
     "Asks the running manager to reset its communications (BlResetComm).", 0, 0, RunResetComm,
     false},
    {"refresh-conduits", "refresh-conduits",
     "Asks the running manager to refresh its conduit information (BlRefreshConduitInfo) and\n"
     "prints its reply; a reply other than 0 is the manager's own and exits with status 3\n"
     "(whatever result code it looks like).",
     0, 0, RunRefreshConduits, false},
    {"probe", "probe",
     "Calls every query and request that changes nothing lasting, one line each: version,\n"
     "status, sync status, the three listener flags, the dialogs, the log, the reset, the\n"
     "refresh and the file link. Never stops, starts or switches anything. Time limit 30 s.",
     0, 0, RunProbe, false},
    {"wait", "wait running | wait stopped",
     "Waits until a manager acknowledges the status query (running) or no manager window\n"
     "is left (stopped), looking every 100 ms; a manager that hangs counts as not running\n"
     "yet. Exits 0 then, or 124 when --timeout, else 120 s, has run out (--timeout 0: no\n"
     "limit).",
     1, 1, RunWait, true},
    {"doctor", "doctor",
     "Checks what a working set-up needs, one line each (ok, problem or note) with a hint\n"
     "for each problem: the loaded BLAPI.dll; the settings keys; the program path, its file\n"
     "and kind; whether this process can see the manager's window at all (its session,\n"
     "its window station, a hidden trial window of its own); the manager's windows, each\n"
     "asked with a bounded send whether it answers;\n"
     "the status and sync status of one that answers; processes of the program without a\n"
     "window; the stored listener flags. Only reads: starts, stops and writes nothing.\n"
     "Exits 0 when no check found a problem, 1 otherwise.",
     0, 0, RunDoctorCommand, false},
};

}  // namespace

const Command* FindCommand(const char* name) {
  for (const Command& command : kCommands) {
    if (Is(name, command.name)) {
      return &command;
    }
  }
  return nullptr;
}

const std::vector<const Command*>& AllCommands() {
  static const std::vector<const Command*> all = [] {
    std::vector<const Command*> commands;
    for (const Command& command : kCommands) {
      commands.push_back(&command);
    }
    return commands;
  }();
  return all;
}

int UsageError(const Command* command, const char* problem) {
  std::string usage = std::string("blctl ") + kOptionsSynopsis + " " +
                      (command != nullptr ? command->synopsis : "COMMAND [ARGUMENTS]");
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["error"] = "usage";
    object["command"] = command != nullptr ? Json(command->name) : Json(nullptr);
    object["problem"] = out::Utf8(problem);
    object["usage"] = usage;
    out::ErrorObject(object);
  } else {
    out::Error(std::string("blctl") + (command != nullptr ? std::string(" ") + command->name : "") +
               ": " + problem + "\nusage: " + usage + "\n");
  }
  return kExitUsage;
}

unsigned DefaultTimeLimit(const Command& command, const Args& args) {
  // The message commands' sends wait for the manager's window procedure; comm get reads the
  // settings only, and a dialog may hold its send for as long as the user keeps it open.
  constexpr unsigned kMessageLimitSeconds = 30;
  const char* name = command.name;
  if (Is(name, "status") || Is(name, "sync-status") || Is(name, "reset-comm") ||
      Is(name, "refresh-conduits") || Is(name, "probe")) {
    return kMessageLimitSeconds;
  }
  if (Is(name, "comm")) {
    return !args.empty() && Is(args[0], "set") ? kMessageLimitSeconds : 0;
  }
  if (Is(name, "app")) {
    const AppAction* action = args.empty() ? nullptr : FindAppAction(args[0]);
    return action != nullptr ? action->limitSeconds : 0;
  }
  return 0;  // version, show, wait (which bounds itself), doctor (whose sends are bounded)
}

bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value) {
  unsigned base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  if (*text == '\0') {
    return false;
  }
  unsigned long long parsed = 0;
  for (; *text != '\0'; ++text) {
    char c = *text;
    unsigned digit = c >= '0' && c <= '9'                 ? static_cast<unsigned>(c - '0')
                     : base == 16 && c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                     : base == 16 && c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                          : base;
    if (digit >= base) {
      return false;
    }
    parsed = parsed * base + digit;
    if (parsed > limit) {
      return false;
    }
  }
  *value = parsed;
  return true;
}

}  // namespace blctl
