#include "watch.h"

#include "output.h"
#include "results.h"
#include "system.h"

#include <chrono>
#include <condition_variable>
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

std::string EndCommand(DWORD processId) {
  return "taskkill /PID " + std::to_string(processId) + " /F";
}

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
  std::string todo = "blctl doctor" + (processId != 0 ? "; " + EndCommand(processId) : "");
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

std::string WindowWaitText(unsigned second, unsigned aboutSeconds) {
  return "waiting for the manager's window: " + std::to_string(second) + " s of about " +
         std::to_string(aboutSeconds);
}

std::string AnswerWaitText(unsigned second, unsigned processId) {
  std::string manager =
      processId != 0 ? "the manager (pid " + std::to_string(processId) + ")" : "the manager";
  return "waiting for " + manager + " to answer: " + std::to_string(second) + " s";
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

struct ProgressLine::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool shown = false;
  std::thread thread;
};

ProgressLine::ProgressLine(unsigned aboutSeconds) : ProgressLine(1, WindowWaitText, aboutSeconds) {}

std::unique_ptr<ProgressLine> ProgressLine::ForAnswer(DWORD managerProcessId) {
  constexpr unsigned kFirstSecond = 3;
  return std::unique_ptr<ProgressLine>(
      new ProgressLine(kFirstSecond, AnswerWaitText, static_cast<unsigned>(managerProcessId)));
}

ProgressLine::ProgressLine(unsigned firstSecond, std::string (*text)(unsigned, unsigned),
                           unsigned value) {
  if (!sys::StandardErrorIsConsole()) {
    return;
  }
  state_ = std::make_unique<State>();
  State* state = state_.get();
  state_->thread = std::thread([state, firstSecond, text, value] {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (unsigned second = 1;; ++second) {
      if (state->done.wait_for(lock, std::chrono::seconds(1),
                               [state] { return state->finished; })) {
        return;
      }
      if (second >= firstSecond) {
        out::Error("\r" + text(second, value));
        state->shown = true;
      }
    }
  });
}

ProgressLine::~ProgressLine() {
  if (!state_) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->finished = true;
  }
  state_->done.notify_one();
  state_->thread.join();
  if (state_->shown) {
    out::Error("\r" + std::string(60, ' ') + "\r");
  }
}

}  // namespace blctl
