#include "single_instance.h"

bool InstanceMark::Take() {
  SetLastError(ERROR_SUCCESS);
  mark_ = KernelHandle(CreateMutexA(nullptr, FALSE, reference_manager::kInstanceMarkName));
  error_ = GetLastError();
  if (!mark_.IsValid()) {
    return false;
  }
  othersRunning_ = error_ == ERROR_ALREADY_EXISTS;
  return true;
}
