// Every call that can fail in the library, as one list: the global-memory calls, the registry
// calls (but RegCloseKey, whose failure changes nothing the library could act on), process
// creation and the allocation of the ManagerLink at load. Each is counted and can be made to fail
// through the test control of its own area; this puts them behind one interface for the sweep.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace fault_sweep {

enum class Fallible {
  kGlobalAlloc,
  kGlobalReAlloc,
  kGlobalLock,
  kRegOpenKeyExA,
  kRegQueryValueExA,
  kRegCreateKeyExA,
  kRegSetValueExA,
  kRegDeleteKeyA,
  kCreateProcessA,
  kLinkAllocation,
};
constexpr int kFallibleCount = static_cast<int>(Fallible::kLinkAllocation) + 1;

const char* NameOf(Fallible call);
bool IsMemoryCall(Fallible call);
bool IsRegistryCall(Fallible call);

// How often each call has been made so far, by kind.
using CallCounts = std::array<unsigned, kFallibleCount>;
CallCounts CountCalls();
CallCounts operator-(const CallCounts& later, const CallCounts& earlier);

// One failure: the `nth` call of its kind from the moment it is armed fails (1: the next one),
// and with `persistent` every later one of that kind too. A registry call fails with `error`;
// the others fail as the system's refusal does (a null handle or address, FALSE).
struct Injection {
  Fallible call;
  unsigned nth;
  bool persistent;
  LONG error;
};
std::string Describe(const Injection& injection);

// The errors a call of this kind is made to fail with: ERROR_ACCESS_DENIED for the registry,
// and for the opens and the queries also ERROR_FILE_NOT_FOUND, which takes another path.
std::vector<LONG> ErrorsFor(Fallible call);

void Arm(const Injection& injection);
// Drops every armed failure of every kind.
void DisarmAll();

// Counts the ManagerLink allocations of process attaches, and fails them when armed, while the
// object lives.
class CountedLinkAllocation {
 public:
  CountedLinkAllocation();
  ~CountedLinkAllocation();
  CountedLinkAllocation(const CountedLinkAllocation&) = delete;
  CountedLinkAllocation& operator=(const CountedLinkAllocation&) = delete;
};

}  // namespace fault_sweep
