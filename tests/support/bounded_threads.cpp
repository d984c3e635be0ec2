/*
 * Runs tasks on threads and waits for them through a shared counter, because joining a std::thread
 * has no time limit. A thread counts down after its task returns, and the join comes only once the
 * counter is zero, so it has almost nothing left to wait for. RunToTheEnd and BoundedThread share
 * this wait and what follows a missed limit.
 */
#include "support/bounded_threads.h"

#include "support/reference_manager_process.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Counts the tasks that have not ended yet.
class Countdown {
 public:
  explicit Countdown(size_t count) : remaining_(count) {}
  void Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    --remaining_;
    ended_.notify_all();
  }
  bool WaitFor(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before sleeping, so a count already at zero, as with an empty task
    // list, returns at once.
    return ended_.wait_for(lock, limit, [this] { return remaining_ == 0; });
  }
  bool Zero() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return remaining_ == 0;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  size_t remaining_;
};

// A manager's window procedure that never returns holds every send to it until the process is
// ended; anything else still running is a hang of its own, and the program cannot go on.
void WaitOutAHang(const std::shared_ptr<Countdown>& countdown, std::chrono::seconds limit) {
  if (countdown->WaitFor(limit)) {
    return;
  }
  ADD_FAILURE() << "threads still running after " << limit.count()
                << " s: ending every manager process";
  EndManagerProcesses();
  if (!countdown->WaitFor(std::chrono::seconds(10))) {
    std::fprintf(stderr, "threads still running with no manager left: the program ends\n");
    std::fflush(stderr);
    // An ordinary exit would run static destructors and exit handlers while the stuck threads
    // still use their data.
    std::_Exit(3);
  }
}

}  // namespace

void RunToTheEnd(const std::vector<std::function<void()>>& tasks, std::chrono::seconds limit) {
  auto countdown = std::make_shared<Countdown>(tasks.size());
  std::vector<std::thread> threads;
  for (const auto& task : tasks) {
    threads.emplace_back([task, countdown] {
      // An exception leaving the task would end the program through std::terminate, so tasks must
      // handle their own.
      task();
      countdown->Done();
    });
  }
  WaitOutAHang(countdown, limit);
  for (std::thread& thread : threads) {
    thread.join();
  }
}

struct BoundedThread::State {
  std::shared_ptr<Countdown> countdown = std::make_shared<Countdown>(1);
  std::thread thread;
};

BoundedThread::BoundedThread(std::function<void()> task) : state_(std::make_unique<State>()) {
  std::shared_ptr<Countdown> countdown = state_->countdown;
  state_->thread = std::thread([task = std::move(task), countdown] {
    task();
    countdown->Done();
  });
}

BoundedThread::~BoundedThread() {
  // After an explicit Finish the thread is no longer joinable and nothing is left to do; otherwise
  // destroying it unjoined would terminate the program.
  if (state_->thread.joinable()) {
    Finish(std::chrono::seconds(30));
  }
}

bool BoundedThread::Ended() const { return state_->countdown->Zero(); }

void BoundedThread::Finish(std::chrono::seconds limit) {
  WaitOutAHang(state_->countdown, limit);
  // Finish may be called only once, since joining a thread twice throws.
  state_->thread.join();
}
