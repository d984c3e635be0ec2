// The mark of a running manager: a named mutex that every copy holds from its start until its
// window closes. A desktop manager runs once per user session, so a copy that finds the mark taken
// ends at once; BLAPI_REFMGR_MULTIPLE_INSTANCES=1 lets copies run side by side (for tests of two
// launches racing). The mutex is never waited on: its existence is the mark. A window look-up
// could not serve: two copies started together both find no window yet, and a copy that has no
// window (a late or no window) would be missed.
#pragma once

#include "owned_handle.h"

#include <reference_manager_contract.h>
#include <windows.h>

class InstanceMark {
 public:
  // Opens the mark, creating it when no copy holds it. False when it could not be opened at all
  // (error() says why); this copy then counts as alone.
  bool Take();
  // Whether another copy held the mark when this one took it.
  bool OthersRunning() const { return othersRunning_; }
  DWORD error() const { return error_; }
  // Lets go of the mark, before the window closes: a copy started once the window has gone, as a
  // restart starts one, finds the mark free even while this process is still ending.
  void Release() { mark_.Close(); }

 private:
  KernelHandle mark_;
  bool othersRunning_ = false;
  DWORD error_ = 0;
};
