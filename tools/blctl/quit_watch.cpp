#include "quit_watch.h"

#include "commands.h"
#include "time_limit.h"
#include "words.h"

#include <algorithm>
#include <string>

namespace blctl {

using manager_processes::ManagerWindow;

QuitWatch::QuitWatch(const ManagerWindow& before, const manager_processes::WatchedProcess& asked)
    : before_(before), asked_(asked), start_(std::chrono::steady_clock::now()) {
  for (DWORD child : manager_processes::OwnChildProcesses()) {
    children_.push_back(child);
  }
  if (before_.window != nullptr && !TimeLimitGiven() && TimeLimitSeconds() > kStopLimitSeconds) {
    thread_ = std::thread([this] { Watch(); });
  }
}

QuitWatch::~QuitWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool QuitWatch::Answered() const {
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

void QuitWatch::Watch() {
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

}  // namespace blctl
