// What the benchmarks that talk to the manager share: the reference manager started as a quiet
// process of its own (tests/support's driver), and the manager's settings of this user cleared
// before and after, so that a measurement starts from nothing and leaves nothing behind.
#pragma once

#include "support/reference_manager_process.h"

#include <windows.h>

#include <string>

namespace bench {

// From construction to destruction: the settings under HKCU "Software\Calvora\Tevra Revurez"
// removed and every manager process ended, at both ends; and every process this program starts
// (the library's launches included) ended with it, however it ends.
class ManagerBenchScope {
 public:
  ManagerBenchScope();
  ~ManagerBenchScope();
  ManagerBenchScope(const ManagerBenchScope&) = delete;
  ManagerBenchScope& operator=(const ManagerBenchScope&) = delete;

  // False, with the reason on stderr, when the settings could not be cleared or the processes
  // could not be tied to this one.
  bool Ready() const { return ready_; }

 private:
  bool ready_ = false;
};

// The reference manager's variables for a measurement: the dialog, log and file-link commands
// reply at once and open nothing; a log only when `logPath` is given (the variable is set empty
// otherwise, so that one inherited from the environment does not count).
EnvironmentVariables QuietManagerVariables(const std::string& logPath = "");

// Starts the reference manager with QuietManagerVariables() and waits up to 10 s for its window.
// Null, with the reason on stderr, when it does not start or shows no window.
HWND StartQuietManager(ReferenceManagerProcess* manager);

// Seconds per QueryPerformanceCounter tick, and the counter now.
double SecondsPerCounterTick();
unsigned long long CounterNow();

}  // namespace bench
