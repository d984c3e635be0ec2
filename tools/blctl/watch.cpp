#include "watch.h"

#include "output.h"
#include "results.h"
#include "system.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace blctl {
namespace {

std::atomic<const char*> g_call{"blctl"};
unsigned g_limitSeconds = 0;

[[noreturn]] void TimeOut(unsigned seconds) {
  std::string call = g_call.load();
  // A start, stop or restart also waits for the manager's window to come or go, besides its
  // sends; any other call only waits for a send, which a hung manager holds.
  const char* why = std::string(call) == "BlSetAppStatus"
                        ? "the manager may hang, or its window has not come or gone yet"
                        : "the manager may hang";
  std::string message = call + " did not return within " + std::to_string(seconds) +
                        " s (--timeout); " + why + ": blctl doctor tells";
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["error"] = "timeout";
    object["call"] = call;
    object["seconds"] = seconds;
    object["message"] = message;
    out::ErrorObject(object);
  } else {
    // On a console the progress line may stand unfinished: the message begins on a line of its
    // own. Into a pipe or file nothing else was written, so nothing needs ending.
    out::Error((sys::StandardErrorIsConsole() ? "\nblctl: " : "blctl: ") + message + "\n");
  }
  sys::ExitNow(kExitTimedOut);
}

}  // namespace

void SetTimeLimit(unsigned seconds) { g_limitSeconds = seconds; }

void StartTimeLimit() {
  unsigned seconds = g_limitSeconds;
  // Detached: the process ends with main's return, or here when the time has run out.
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    TimeOut(seconds);
  }).detach();
}

unsigned TimeLimitSeconds() { return g_limitSeconds; }

void Calling(const char* call) { g_call.store(call); }

struct ProgressLine::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool shown = false;
  std::thread thread;
};

ProgressLine::ProgressLine(unsigned aboutSeconds) {
  if (!sys::StandardErrorIsConsole()) {
    return;
  }
  state_ = std::make_unique<State>();
  State* state = state_.get();
  state_->thread = std::thread([state, aboutSeconds] {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (unsigned second = 1;; ++second) {
      if (state->done.wait_for(lock, std::chrono::seconds(1),
                               [state] { return state->finished; })) {
        return;
      }
      out::Error("\rwaiting for the manager's window: " + std::to_string(second) + " s of about " +
                 std::to_string(aboutSeconds));
      state->shown = true;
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
