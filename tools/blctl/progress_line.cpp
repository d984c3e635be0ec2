#include "progress_line.h"

#include "output.h"
#include "system.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace blctl {
namespace {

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

// The thread keeps a raw pointer to this, so it must be joined before the State is freed.
struct ProgressLine::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool shown = false;
  std::thread thread;
};

ProgressLine::ProgressLine(unsigned aboutSeconds) : ProgressLine(1, WindowWaitText, aboutSeconds) {}

// Passes 1 and 2 of the loop write nothing, so the first text comes after about 3 s. Plain new is
// used because make_unique cannot reach the private constructor.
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
      // The wait releases the mutex while it sleeps and holds it again on return, so `shown` is
      // written under the lock. The predicate also catches a finish set before the wait began.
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

void ProgressLine::Say(const std::string& text) {
  if (!state_) {
    return;
  }
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Over the counting line, when one stands: blanks up to its width clear what it showed.
  std::string line = "\r" + text;
  if (line.size() < 61) {
    line += std::string(61 - line.size(), ' ');
  }
  out::Error(line + "\n");
}

ProgressLine::~ProgressLine() {
  if (!state_) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->finished = true;
  }
  // `finished` was set under the mutex, so this wake-up cannot slip in between the thread's check
  // and its sleep.
  state_->done.notify_one();
  state_->thread.join();
  // After the join no lock is needed to read `shown`. The 60 blanks must cover the longest text: a
  // ten-digit pid with a three-digit count makes 57 characters.
  if (state_->shown) {
    out::Error("\r" + std::string(60, ' ') + "\r");
  }
}

}  // namespace blctl
