#include "time_limit.h"

#include "outcome.h"
#include "output.h"
#include "results.h"
#include "system.h"
#include "words.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace blctl {
namespace {

unsigned g_limitSeconds = 0;
bool g_limitGiven = false;

// The call under way and the manager it went to, read by the time-limit thread.
std::mutex g_callMutex;
std::string g_call = "blctl";
manager_processes::ManagerWindow g_manager{nullptr, 0, ""};
std::string g_learnt;

// The calls that send the manager a request that changes something: a time-out inside one leaves
// the request delivered, to take effect whenever the manager answers.
const char* const kChangingCalls[] = {"BlSetCommStatus", "BlResetComm", "BlRefreshConduitInfo",
                                      "BlSetAppStatus"};

// What each of the other calls asked the manager, which it has not answered yet.
struct Awaited {
  const char* call;
  const char* what;
};
const Awaited kAwaited[] = {
    {"BlCheckApiStatus", "the status query"},
    {"BlGetSyncStatus", "the sync status query"},
    {"BlDisplaySetupDlg", "the request to show the setup dialog"},
    {"BlDisplayCustomDlg", "the request to show the custom dialog"},
    {"BlDisplayLog", "the request to show the log"},
    {"BlDisplayFileLink", "the file link"},
};

bool Changes(const std::string& call) {
  for (const char* changing : kChangingCalls) {
    if (call == changing) {
      return true;
    }
  }
  return false;
}

// Why the call had not returned, as far as blctl can tell, after "did not return within N s: ".
std::string WhyNotReturned(const std::string& call, const std::string& who, DWORD processId) {
  // A start with no manager window at the call sends nothing: the library waits for the window
  // of the program it started. With a window there the call sends first (the quit of a stop or
  // a restart), and a --timeout shorter than the library's waits may also end the wait for the
  // window to go or come after it.
  if (call == "BlSetAppStatus" && processId == 0) {
    return "the manager's window has not appeared yet";
  }
  if (call == "BlSetAppStatus") {
    return "the request was sent to " + who +
           ", which has not answered it or whose window has not gone or come yet (it may be "
           "hung); it may still take effect when the manager answers";
  }
  if (Changes(call)) {
    return "the request was sent to " + who +
           ", which has not answered (it may be hung); it may still take effect when the "
           "manager answers";
  }
  for (const Awaited& awaited : kAwaited) {
    if (call == awaited.call) {
      return who + " has not answered " + awaited.what + "; it may be hung";
    }
  }
  return who + " has not answered; it may be hung";
}

// The words after "within N s " that say which limit it was.
std::string LimitWords() {
  return g_limitGiven ? "(--timeout)"
                      : "(the command's default limit; --timeout SECONDS sets another, --timeout "
                        "0 none)";
}

// Held by the first time-out for good: a second one (the quit's limit of a restart and the
// command's at once) never prints a second message.
std::mutex g_timeOutMutex;

[[noreturn]] void TimeOutSaying(unsigned seconds, const std::string& limit,
                                const std::string* why) {
  g_timeOutMutex.lock();  // never unlocked: the process ends below
  std::string call;
  manager_processes::ManagerWindow manager{nullptr, 0, ""};
  std::string learnt;
  {
    std::lock_guard<std::mutex> lock(g_callMutex);
    call = g_call;
    manager = g_manager;
    learnt = g_learnt;
  }
  DWORD processId = manager.processId;
  std::string who =
      processId != 0 ? "the manager (pid " + std::to_string(processId) + ")" : "the manager";
  // A start, stop or restart is bounded longer than the library's own waits for the window,
  // so a time-out there too lies in a send that a hung manager holds.
  std::string because =
      why != nullptr ? *why
                     : WhyNotReturned(call, who, processId) + (learnt.empty() ? "" : "; " + learnt);
  std::string todo = "blctl doctor" + (processId != 0 ? "; " + EndCommand(processId) + " /F" : "");
  std::string message = call + " did not return within " + std::to_string(seconds) + " s " + limit +
                        ": " + because + ": " + todo;
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["error"] = "timeout";
    object["call"] = call;
    object["seconds"] = seconds;
    object["manager"] = ManagerJson(manager);
    object["message"] = out::Utf8(message);
    out::ErrorObject(object);
  } else {
    // On a console a progress line may stand unfinished: the message begins on a line of its
    // own. Into a pipe or file nothing else was written, so nothing needs ending.
    out::Error((sys::StandardErrorIsConsole() ? "\nblctl: " : "blctl: ") + message + "\n");
  }
  sys::ExitNow(kExitTimedOut);
}

[[noreturn]] void TimeOut(unsigned seconds) { TimeOutSaying(seconds, LimitWords(), nullptr); }

}  // namespace

void SetTimeLimit(unsigned seconds, bool given) {
  g_limitSeconds = seconds;
  g_limitGiven = given;
}

void StartTimeLimit() {
  unsigned seconds = g_limitSeconds;
  // Detached: the process ends with main's return, or here when the time has run out.
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    TimeOut(seconds);
  }).detach();
}

unsigned TimeLimitSeconds() { return g_limitSeconds; }
bool TimeLimitGiven() { return g_limitGiven; }

void Calling(const char* call, const manager_processes::ManagerWindow& manager) {
  std::lock_guard<std::mutex> lock(g_callMutex);
  g_call = call;
  g_manager = manager;
  g_learnt.clear();
}

void TimeOutWith(unsigned seconds, const std::string& limit, const std::string& why) {
  TimeOutSaying(seconds, limit, &why);
}

void LearntWhileCalling(const std::string& sentence) {
  std::lock_guard<std::mutex> lock(g_callMutex);
  g_learnt = sentence;
}

}  // namespace blctl
