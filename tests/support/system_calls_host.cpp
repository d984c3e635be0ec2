// The host's stand-in counts the calls.
#include "support/system_calls.h"

#include "memory_control.h"
#include "process_control.h"
#include "registry_control.h"
#include "windows_control.h"

namespace {

// In the order of the indexes Count fills; the two must change together.
const char* const kNames[] = {"FindWindowA", "SendMessageA",  "Sleep",      "registry calls",
                              "GlobalAlloc", "GlobalReAlloc", "GlobalLock", "CreateProcessA"};

// Takes a snapshot of running totals, not of calls since the last snapshot. The parameter accepts
// only an array of exactly 8, so a different kCounted would not compile.
void Count(unsigned (&counts)[8]) {
  using platform_test::FaultPoint;
  counts[0] = platform_test::CallCount(platform_test::Call::FindWindowA);
  counts[1] = platform_test::CallCount(platform_test::Call::SendMessageA);
  counts[2] = platform_test::CallCount(platform_test::Call::Sleep);
  // No counter here: the length of the recorded list serves as the total, as it does for the
  // launches.
  counts[3] = static_cast<unsigned>(platform_test::RegistryCalls().size());
  counts[4] = platform_test::CallCount(FaultPoint::GlobalAlloc);
  counts[5] = platform_test::CallCount(FaultPoint::GlobalReAlloc);
  counts[6] = platform_test::CallCount(FaultPoint::GlobalLock);
  counts[7] = static_cast<unsigned>(platform_test::Launches().size());
}

}  // namespace

SystemCallCounter::SystemCallCounter() { Count(start_); }

std::string SystemCallCounter::CallsMade() const {
  unsigned now[kCounted];
  Count(now);
  std::string made;
  for (int i = 0; i < kCounted; ++i) {
    // Only totals that moved are named: FindWindowA going from 3 to 5 gives "FindWindowA 2".
    if (now[i] != start_[i]) {
      made += (made.empty() ? "" : ", ") + std::string(kNames[i]) + " " +
              std::to_string(now[i] - start_[i]);
    }
  }
  return made;
}

bool SystemCallCounter::Counts() { return true; }
