#include "single_instance.h"

namespace {

// In the session's own namespace: one manager per user session, as with a desktop program.
const char kMarkName[] = "Local\\BrimletManagerReference.Running";

}  // namespace

bool InstanceMark::Take() {
  SetLastError(ERROR_SUCCESS);
  mark_ = KernelHandle(CreateMutexA(nullptr, FALSE, kMarkName));
  error_ = GetLastError();
  if (!mark_.IsValid()) {
    return false;
  }
  othersRunning_ = error_ == ERROR_ALREADY_EXISTS;
  return true;
}
