// The host stand-in's funnel, which counts every call of call_list.h and fails the ones asked
// for, and its one reset (stand_in_control.h).
#include "stand_in.h"

#include <cstdlib>
#include <mutex>

namespace {

using platform_test::Call;
using platform_test::FaultPoint;
using platform_test::kCallCount;

static_assert(platform_test::CallOf(FaultPoint::GlobalAlloc) == Call::GlobalAlloc &&
                  platform_test::CallOf(FaultPoint::CreateProcessA) == Call::CreateProcessA &&
                  platform_test::CallOf(FaultPoint::malloc) == Call::malloc,
              "each fault point stands for the call of its name");

struct Failure {
  unsigned callsLeft = 0;   // 0: none pending; 1: the next call fails
  bool persistent = false;  // once a call has failed, the next one fails too, and so on
  LONG error = 0;

  // Counts one call against the failure; whether it fails.
  bool Take() {
    if (callsLeft == 0 || --callsLeft != 0) {
      return false;
    }
    callsLeft = persistent ? 1 : 0;
    return true;
  }
};

// Both indexed by Call; a call that cannot fail never has a failure pending.
struct State {
  std::mutex mutex;
  Failure failures[kCallCount];
  unsigned calls[kCallCount] = {};
};

State& Faults() {
  static State state;
  return state;
}

int IndexOf(Call call) { return static_cast<int>(call); }
int IndexOf(FaultPoint point) { return IndexOf(platform_test::CallOf(point)); }

}  // namespace

namespace platform_host {

bool CallFails(Call call, LONG* error) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.calls[IndexOf(call)];
  Failure& failure = state.failures[IndexOf(call)];
  if (!failure.Take()) {
    return false;
  }
  if (error != nullptr) {
    *error = failure.error;
  }
  return true;
}

void CountCall(Call call) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.calls[IndexOf(call)];
}

void ResetFaults() {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (int i = 0; i < kCallCount; ++i) {
    state.failures[i] = Failure{};
    state.calls[i] = 0;
  }
}

}  // namespace platform_host

namespace platform_test {

void Fail(FaultPoint point, unsigned nth, bool persistent, LONG error) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.failures[IndexOf(point)] = Failure{nth, persistent, error};
}

unsigned CallCount(Call call) {
  State& state = Faults();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.calls[IndexOf(call)];
}

unsigned CallCount(FaultPoint point) { return CallCount(CallOf(point)); }

void* Malloc(std::size_t size) {
  return platform_host::CallFails(Call::malloc) ? nullptr : std::malloc(size);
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
