// The manager's window: finding it, asking it to quit, and waiting for it to come or go.
#include "manager/manager_link.h"

#include "blapi.h"

namespace {

constexpr DWORD kPollIntervalMs = 100;
constexpr int kExitPollLimit = 60;
constexpr int kStartPollLimit = 1200;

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

DWORD ManagerLink::RequestManagerQuit() const {
  HWND window = FindManagerWindow();
  if (window == nullptr) {
    return BL_OK;
  }
  LRESULT reply = SendMessageA(window, MANAGER_API_MESSAGE, CMD_QUIT, 0);
  return static_cast<DWORD>(reply) == MANAGER_ACK ? BL_OK : BL_ERR_STOP_FAILED;
}

int ManagerLink::WaitForManagerExit() const {
  return WaitForWindowPresence(*this, false, kExitPollLimit);
}

int ManagerLink::WaitForManagerStart() const {
  return WaitForWindowPresence(*this, true, kStartPollLimit);
}
