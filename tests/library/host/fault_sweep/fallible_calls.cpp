#include "host/fault_sweep/fallible_calls.h"

#include "api/library_state.h"

namespace fault_sweep {

namespace {

LinkAllocator g_previousAllocator = nullptr;

}  // namespace

bool IsMemoryCall(FaultPoint call) {
  return platform_test::AreaOf(call) == platform_test::Area::Memory;
}

bool IsRegistryCall(FaultPoint call) {
  return platform_test::AreaOf(call) == platform_test::Area::Registry;
}

CallCounts CountCalls() {
  CallCounts counts{};
  for (int i = 0; i < kFaultPointCount; ++i) {
    counts[i] = platform_test::CallCount(static_cast<FaultPoint>(i));
  }
  return counts;
}

CallCounts operator-(const CallCounts& later, const CallCounts& earlier) {
  CallCounts difference{};
  for (int i = 0; i < kFaultPointCount; ++i) {
    difference[i] = later[i] - earlier[i];
  }
  return difference;
}

std::string Describe(const Injection& injection) {
  std::string text = std::string(NameOf(injection.call)) + " #" + std::to_string(injection.nth) +
                     (injection.persistent ? " and every later one" : " only");
  if (IsRegistryCall(injection.call)) {
    text += " with error " + std::to_string(injection.error);
  }
  return text;
}

std::vector<LONG> ErrorsFor(FaultPoint call) {
  if (call == FaultPoint::RegOpenKeyExA || call == FaultPoint::RegQueryValueExA) {
    return {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND};
  }
  if (IsRegistryCall(call)) {
    return {ERROR_ACCESS_DENIED};
  }
  return {0};
}

void Arm(const Injection& injection) {
  platform_test::Fail(injection.call, injection.nth, injection.persistent, injection.error);
}

void DisarmAll() {
  for (int i = 0; i < kFaultPointCount; ++i) {
    platform_test::Fail(static_cast<FaultPoint>(i), 0);
  }
}

CountedLinkAllocation::CountedLinkAllocation() {
  g_previousAllocator = ReplaceLinkAllocator(platform_test::Malloc);
}

CountedLinkAllocation::~CountedLinkAllocation() { ReplaceLinkAllocator(g_previousAllocator); }

}  // namespace fault_sweep
