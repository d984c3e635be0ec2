/*
 * Gives a benchmark a clean start and end around the manager, a way to start it quietly, and the
 * performance counter as plain numbers. The scope should be built and found ready before
 * StartQuietManager, because its constructor ends manager processes.
 */
#include "support/manager_session.h"

#include "support/test_registry.h"

#include <chrono>
#include <cstdio>

namespace bench {
namespace {

const char kLogVariable[] = "BLAPI_REFMGR_LOG";
const char kQuietVariable[] = "BLAPI_REFMGR_QUIET";

// Processes go first, so that the settings are removed with no manager left running.
bool ClearAll() {
  EndManagerProcesses();
  if (!test_registry::DeleteSettings()) {
    std::fprintf(stderr, "cannot remove the manager's settings of this user\n");
    return false;
  }
  return true;
}

}  // namespace

ManagerBenchScope::ManagerBenchScope() {
  if (!EndChildProcessesWithThisProcess()) {
    std::fprintf(stderr, "cannot tie the processes this program starts to it: error %lu\n",
                 GetLastError());
    return;
  }
  ready_ = ClearAll();
}

// Clears even when the scope never became ready; the result is dropped, and only stderr tells of a
// failure.
ManagerBenchScope::~ManagerBenchScope() { ClearAll(); }

EnvironmentVariables QuietManagerVariables(const std::string& logPath) {
  return {{kQuietVariable, "1"}, {kLogVariable, logPath}};
}

HWND StartQuietManager(ReferenceManagerProcess* manager) {
  if (!manager->Start(QuietManagerVariables())) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", ReferenceManagerPath().c_str(),
                 manager->LastError());
    return nullptr;
  }
  HWND window = manager->WaitForWindow(std::chrono::seconds(10));
  if (window == nullptr) {
    std::fprintf(stderr, "the reference manager showed no window within 10 s\n");
  }
  return window;
}

double SecondsPerCounterTick() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1.0 / static_cast<double>(frequency.QuadPart);
}

// Only differences mean anything: multiply them by SecondsPerCounterTick().
unsigned long long CounterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long long>(now.QuadPart);
}

}  // namespace bench
