// The sweep's view of the stand-in's fault points (call_list.h): every call that can fail
// in the library, counted and failed through the stand-in's one Fail. A call the stand-in adds to
// its list is swept with the rest.
#pragma once

#include "stand_in_control.h"

#include <array>
#include <string>
#include <vector>

namespace fault_sweep {

using platform_test::FaultPoint;
using platform_test::kFaultPointCount;
using platform_test::NameOf;

bool IsMemoryCall(FaultPoint call);
bool IsRegistryCall(FaultPoint call);

// How often each call has been made so far, by point.
using CallCounts = std::array<unsigned, kFaultPointCount>;
CallCounts CountCalls();
CallCounts operator-(const CallCounts& later, const CallCounts& earlier);

// One failure, as platform_test::Fail takes it.
struct Injection {
  FaultPoint call;
  unsigned nth;
  bool persistent;
  LONG error;
};
std::string Describe(const Injection& injection);

// The errors a call at this point is made to fail with: ERROR_ACCESS_DENIED for the registry,
// and for the opens and the queries also ERROR_FILE_NOT_FOUND, which takes another path.
std::vector<LONG> ErrorsFor(FaultPoint call);

void Arm(const Injection& injection);
// Drops every armed failure at every point.
void DisarmAll();

// While the object lives, the ManagerLink of a process attach is allocated through the stand-in's
// malloc (platform_test::Malloc), so that it is counted and can be failed.
class CountedLinkAllocation {
 public:
  CountedLinkAllocation();
  ~CountedLinkAllocation();
  CountedLinkAllocation(const CountedLinkAllocation&) = delete;
  CountedLinkAllocation& operator=(const CountedLinkAllocation&) = delete;
};

}  // namespace fault_sweep
