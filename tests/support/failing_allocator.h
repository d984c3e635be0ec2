// Makes the library's allocation of its ManagerLink fail on demand, to reach the library's
// handling of a failed allocation at attach.
#pragma once

#include "api/library_state.h"

// While an object of this type lives, the first process attach finds no memory for the
// ManagerLink.
class LinkAllocationFailure {
 public:
  LinkAllocationFailure();
  ~LinkAllocationFailure();
  LinkAllocationFailure(const LinkAllocationFailure&) = delete;
  LinkAllocationFailure& operator=(const LinkAllocationFailure&) = delete;

 private:
  LinkAllocator previous_;
};
