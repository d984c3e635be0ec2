// Makes the non-throwing operator new fail on demand, to reach the library's handling of a failed
// allocation. The test program's operators new and delete are replaced as a set, on malloc and
// free, so that every allocation and release in it goes through the same pair.
#pragma once

// While an object of this type lives, every non-throwing operator new returns null.
class NothrowAllocationFailure {
 public:
  NothrowAllocationFailure();
  ~NothrowAllocationFailure();
  NothrowAllocationFailure(const NothrowAllocationFailure&) = delete;
  NothrowAllocationFailure& operator=(const NothrowAllocationFailure&) = delete;
};
