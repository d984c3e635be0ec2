// The host stand-in's fault funnel and its one reset (stand_in_control.h).
#include "stand_in.h"

#include <cstdlib>
#include <mutex>

namespace {

using platform_test::FaultPoint;
using platform_test::kFaultPointCount;

// A countdown to one planned failure. With callsLeft 3, two calls pass (3 to 2 to 1) and the third
// brings it to 0 and fails.
struct Failure {
  unsigned callsLeft = 0;   // 0: none pending; 1: the next call fails
  bool persistent = false;  // once a call has failed, the next one fails too, and so on
  LONG error = 0;

  // Counts one call against the failure; whether it fails.
  bool Take() {
    if (callsLeft == 0 || --callsLeft != 0) {
      return false;
    }
    // Back to 1 rather than 0, a persistent failure trips again on the very next call; 0 disarms a
    // one-time one.
    callsLeft = persistent ? 1 : 0;
    return true;
  }
};

struct State {
  std::mutex mutex;
  Failure failures[kFaultPointCount];
  unsigned calls[kFaultPointCount] = {};
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
State& Faults() {
  static State state;
  return state;
}

int IndexOf(FaultPoint point) { return static_cast<int>(point); }

}  // namespace

namespace platform_host {

bool CallFails(FaultPoint point, LONG* error) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Counted before the failure is decided, so CallCount includes the calls made to fail.
  ++state.calls[IndexOf(point)];
  Failure& failure = state.failures[IndexOf(point)];
  if (!failure.Take()) {
    return false;
  }
  // The error is written only when the call fails; otherwise the caller's variable keeps its
  // value.
  if (error != nullptr) {
    *error = failure.error;
  }
  return true;
}

void ResetFaults() {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (int i = 0; i < kFaultPointCount; ++i) {
    state.failures[i] = Failure{};
    state.calls[i] = 0;
  }
}

}  // namespace platform_host

namespace platform_test {

const char* NameOf(FaultPoint point) {
  // Indexed by FaultPoint, so the order must follow the enumerators.
  static const char* const kNames[kFaultPointCount] = {
      "GlobalAlloc",      "GlobalReAlloc",          "GlobalLock",     "RegOpenKeyExA",
      "RegQueryValueExA", "RegCreateKeyExA",        "RegSetValueExA", "RegDeleteKeyA",
      "CreateProcessA",   "ManagerLink allocation",
  };
  return kNames[IndexOf(point)];
}

void Fail(FaultPoint point, unsigned nth, bool persistent, LONG error) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Replaces whatever was pending for this point, and an nth of 0 cancels it; the call count
  // stays.
  state.failures[IndexOf(point)] = Failure{nth, persistent, error};
}

unsigned CallCount(FaultPoint point) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.calls[IndexOf(point)];
}

void* AllocateLink(std::size_t size) {
  // A planned failure allocates nothing; other blocks come from malloc and must go back through
  // free.
  return platform_host::CallFails(FaultPoint::LinkAllocation) ? nullptr : std::malloc(size);
}

void Reset() {
  platform_host::ResetFaults();
  platform_host::ResetWindows();
  platform_host::ResetRegistry();
  platform_host::ResetProcesses();
  platform_host::ResetMemory();
  platform_host::ResetText();
  platform_host::ResetLastError();
}

}  // namespace platform_test
