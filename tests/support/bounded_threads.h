// Threads that a test starts and must see end: a task that does not end counts as hung, and the
// test fails instead of hanging. Windows only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Runs each task on a thread of its own and joins them all. Tasks still running after `limit`
// count as hung: the test fails, every manager process is ended by its id, so that the sends held
// in one return, and when some thread still has not ended 10 s later the program exits, since a
// hung thread cannot be joined. The limit is a hang's, far beyond the tasks' usual time.
void RunToTheEnd(const std::vector<std::function<void()>>& tasks, std::chrono::seconds limit);

// One task on a thread of its own, started at once; Finish() joins it as RunToTheEnd does.
class BoundedThread {
 public:
  explicit BoundedThread(std::function<void()> task);
  ~BoundedThread();
  BoundedThread(const BoundedThread&) = delete;
  BoundedThread& operator=(const BoundedThread&) = delete;

  // Whether the task has ended, without waiting.
  bool Ended() const;
  // Waits for the task's end, `limit` at most before counting it as hung.
  void Finish(std::chrono::seconds limit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
