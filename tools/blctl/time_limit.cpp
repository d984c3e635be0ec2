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

[[noreturn]] void TimeOut(unsigned seconds) {
  std::string call;
  manager_processes::ManagerWindow manager{nullptr, 0, ""};
  {
    std::lock_guard<std::mutex> lock(g_callMutex);
    call = g_call;
    manager = g_manager;
  }
  DWORD processId = manager.processId;
  std::string who =
      processId != 0 ? "the manager (pid " + std::to_string(processId) + ")" : "the manager";
  // A start, stop or restart also waits for the manager's window to come or go, besides its
  // sends; any other call only waits for a send, which a hung manager holds.
  std::string why = call == "BlSetAppStatus"
                        ? who + " may be hung, or its window has not come or gone yet"
                        : who + " did not answer; it may be hung";
  std::string todo = "blctl doctor" + (processId != 0 ? "; " + EndCommand(processId) + " /F" : "");
  std::string limit = g_limitGiven ? "(--timeout)"
                                   : "(the command's default limit; --timeout SECONDS sets "
                                     "another, --timeout 0 none)";
  std::string message = call + " did not return within " + std::to_string(seconds) + " s " + limit +
                        ": " + why + ": " + todo;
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
}

}  // namespace blctl
