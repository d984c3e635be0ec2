/*
 * Puts several separate test controls behind one list of call kinds: counting, arming and
 * disarming each go to the memory, registry or launch control, or to the counters kept here for
 * the link allocation. CountCalls gives running totals, so a caller subtracts two snapshots to get
 * the calls made between them. Link allocations are counted and refused only while a
 * CountedLinkAllocation has CountedAllocate installed.
 */
#include "host/fault_sweep/fallible_calls.h"

#include "api/library_state.h"
#include "memory_control.h"
#include "process_control.h"
#include "registry_control.h"

#include <cstdlib>

namespace fault_sweep {

namespace {

using platform_test::MemoryCall;
using platform_test::RegistryFunction;

MemoryCall MemoryCallOf(Fallible call) {
  switch (call) {
    case Fallible::kGlobalAlloc:
      return MemoryCall::GlobalAlloc;
    case Fallible::kGlobalReAlloc:
      return MemoryCall::GlobalReAlloc;
    // Meant for kGlobalLock, but any other kind would land here too, so callers check IsMemoryCall
    // first.
    default:
      return MemoryCall::GlobalLock;
  }
}

RegistryFunction RegistryFunctionOf(Fallible call) {
  switch (call) {
    case Fallible::kRegOpenKeyExA:
      return RegistryFunction::RegOpenKeyExA;
    case Fallible::kRegQueryValueExA:
      return RegistryFunction::RegQueryValueExA;
    case Fallible::kRegCreateKeyExA:
      return RegistryFunction::RegCreateKeyExA;
    case Fallible::kRegSetValueExA:
      return RegistryFunction::RegSetValueExA;
    default:
      return RegistryFunction::RegDeleteKeyA;
  }
}

// The link allocation's counter and plan, as the stand-in keeps them for its own calls.
unsigned g_linkAllocations = 0;
unsigned g_linkFailureAt = 0;  // 0: none planned; else the allocation number that fails first
bool g_linkFailurePersistent = false;

void* CountedAllocate(size_t size) {
  ++g_linkAllocations;
  // With g_linkFailureAt at 3, a single failure refuses allocation 3 alone and a persistent one
  // refuses 3, 4 and so on. Refused attempts are counted as well, so a retry after a single
  // failure gets its memory.
  if (g_linkFailureAt != 0 && (g_linkAllocations == g_linkFailureAt ||
                               (g_linkFailurePersistent && g_linkAllocations > g_linkFailureAt))) {
    return nullptr;
  }
  return std::malloc(size);
}

LinkAllocator g_previousAllocator = nullptr;

}  // namespace

const char* NameOf(Fallible call) {
  // Indexed by the enumerator's value, so the order must be that of Fallible. The compiler does
  // not catch a swapped name, and one left out leaves a null pointer at the end.
  static const char* const kNames[kFallibleCount] = {
      "GlobalAlloc",      "GlobalReAlloc",          "GlobalLock",     "RegOpenKeyExA",
      "RegQueryValueExA", "RegCreateKeyExA",        "RegSetValueExA", "RegDeleteKeyA",
      "CreateProcessA",   "ManagerLink allocation",
  };
  return kNames[static_cast<int>(call)];
}

bool IsMemoryCall(Fallible call) {
  return call == Fallible::kGlobalAlloc || call == Fallible::kGlobalReAlloc ||
         call == Fallible::kGlobalLock;
}

bool IsRegistryCall(Fallible call) {
  // Relies on the registry kinds standing together in Fallible; a kind of another area put between
  // them would be taken for a registry call.
  return call >= Fallible::kRegOpenKeyExA && call <= Fallible::kRegDeleteKeyA;
}

CallCounts CountCalls() {
  CallCounts counts{};
  for (int i = 0; i < kFallibleCount; ++i) {
    auto call = static_cast<Fallible>(i);
    if (IsMemoryCall(call)) {
      counts[i] = platform_test::MemoryCallCount(MemoryCallOf(call));
    } else if (IsRegistryCall(call)) {
      counts[i] = platform_test::RegistryCallCount(RegistryFunctionOf(call));
    } else if (call == Fallible::kCreateProcessA) {
      counts[i] = static_cast<unsigned>(platform_test::Launches().size());
    } else {
      counts[i] = g_linkAllocations;
    }
  }
  return counts;
}

CallCounts operator-(const CallCounts& later, const CallCounts& earlier) {
  CallCounts difference{};
  for (int i = 0; i < kFallibleCount; ++i) {
    // Unsigned, so swapped operands wrap round: 2 - 5 gives 4294967293.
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

std::vector<LONG> ErrorsFor(Fallible call) {
  if (call == Fallible::kRegOpenKeyExA || call == Fallible::kRegQueryValueExA) {
    return {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND};
  }
  if (IsRegistryCall(call)) {
    return {ERROR_ACCESS_DENIED};
  }
  // One entry rather than an empty list, so that a loop over the errors still runs once; Arm does
  // not read the error for these kinds.
  return {0};
}

void Arm(const Injection& injection) {
  if (IsMemoryCall(injection.call)) {
    if (injection.persistent) {
      platform_test::FailCallsFrom(MemoryCallOf(injection.call), injection.nth);
    } else {
      platform_test::FailNthCall(MemoryCallOf(injection.call), injection.nth);
    }
  } else if (IsRegistryCall(injection.call)) {
    if (injection.persistent) {
      platform_test::FailRegistryCallsFrom(RegistryFunctionOf(injection.call), injection.error,
                                           injection.nth);
    } else {
      platform_test::FailRegistryCall(RegistryFunctionOf(injection.call), injection.error,
                                      injection.nth);
    }
  } else if (injection.call == Fallible::kCreateProcessA) {
    platform_test::FailNthLaunch(injection.nth, injection.persistent);
  } else {
    // The plan holds an absolute allocation number, while nth counts from now: after 4
    // allocations, nth 1 plans the failure at 5.
    g_linkFailureAt = g_linkAllocations + injection.nth;
    g_linkFailurePersistent = injection.persistent;
  }
}

void DisarmAll() {
  platform_test::CancelMemoryFailures();
  platform_test::CancelRegistryFailures();
  platform_test::CancelLaunchFailures();
  // Zero turns the failure test in CountedAllocate off. The count itself stays, so snapshots taken
  // on either side still subtract correctly.
  g_linkFailureAt = 0;
  g_linkFailurePersistent = false;
}

CountedLinkAllocation::CountedLinkAllocation() {
  // The replaced allocator is kept in one global, so only one such object may live at a time: a
  // second would overwrite it with CountedAllocate, and the first allocator could not be put back.
  g_previousAllocator = ReplaceLinkAllocator(CountedAllocate);
}

CountedLinkAllocation::~CountedLinkAllocation() { ReplaceLinkAllocator(g_previousAllocator); }

}  // namespace fault_sweep
