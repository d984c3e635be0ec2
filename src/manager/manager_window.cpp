// The manager's window: finding it, asking it to quit, and waiting for it to come or go.
#include "manager/manager_link.h"
#include "manager_waits.h"

#include "blapi.h"

namespace {

using manager_waits::kPollIntervalMs;

// Looks once, then sleeps and looks again until the window's presence is as wanted. Once the
// counter passes `pollLimit` the call gives up without a further look, so a window that changes
// during the last sleep is not seen.
int WaitForWindowPresence(const ManagerLink& link, bool wantPresent, int pollLimit) {
  int polls = 0;
  while ((link.FindManagerWindow() != nullptr) != wantPresent) {
    Sleep(kPollIntervalMs);
    ++polls;
    if (polls > pollLimit) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

HWND ManagerLink::FindManagerWindow() const { return FindWindowA(MANAGER_WINDOW_CLASS, nullptr); }

bool ManagerLink::SendManagerCommand(WPARAM command, LPARAM value, LRESULT* reply) const {
  HWND window = FindManagerWindow();
  if (window == nullptr) {
    return false;
  }
  *reply = SendMessageA(window, MANAGER_API_MESSAGE, command, value);
  return true;
}

DWORD ManagerLink::RequestManagerQuit() const {
  LRESULT reply = 0;
  if (!SendManagerCommand(CMD_QUIT, 0, &reply)) {
    return BL_OK;  // nothing to stop
  }
  return IsAcknowledgement(reply) ? BL_OK : BL_ERR_STOP_FAILED;
}

int ManagerLink::WaitForManagerExit() const {
  return WaitForWindowPresence(*this, false, manager_waits::kExitPolls);
}

int ManagerLink::WaitForManagerStart() const {
  return WaitForWindowPresence(*this, true, manager_waits::kStartPolls);
}
