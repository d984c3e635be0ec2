// The quit of a restart, bounded by blctl while the library's one call waits for it.
#pragma once

#include <windows.h>

#include <manager_processes.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace blctl {

// The quit of a restart, watched while the library's one call runs: the library sends the quit
// and waits for it without end, and only then starts the program, so a manager that hangs on the
// quit would hold the call until the start's longer limit. When the old manager has not answered
// by the stop's limit (its window still there, its process running, nothing started from blctl),
// blctl gives up there, as `app stop` does, and says it is the quit that did not return. Only
// with the default limits: a --timeout bounds the whole command as the user chose.
class QuitWatch {
 public:
  // `asked` is the old manager's process, opened before the call; it must outlive the watch.
  QuitWatch(const manager_processes::ManagerWindow& before,
            const manager_processes::WatchedProcess& asked);
  ~QuitWatch();
  QuitWatch(const QuitWatch&) = delete;
  QuitWatch& operator=(const QuitWatch&) = delete;

 private:
  static constexpr auto kLook = std::chrono::milliseconds(100);

  // Whether the old manager has answered the quit as far as blctl can see: its window has gone,
  // its process has ended, or the library has gone on to start a program from blctl.
  bool Answered() const;
  void Watch();

  const manager_processes::ManagerWindow before_;
  const manager_processes::WatchedProcess& asked_;
  const std::chrono::steady_clock::time_point start_;
  std::vector<DWORD> children_;  // blctl's children before the call
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace blctl
