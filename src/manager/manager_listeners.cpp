// The connection listener flags: read from the manager's settings, switched through the running
// manager's toggle command, or written directly while it is not running.
#include "manager/manager_link.h"
#include "manager_settings.h"

#include "blapi.h"
#include "settings/settings_store.h"

namespace {

using manager_settings::kListenerSection;
using manager_settings::ListenerRow;

}  // namespace

// One algorithm for all three listeners. The flag and the wanted state are compared as full
// 32-bit numbers, so a stored flag other than 0 or 1 never counts as either state. The toggle
// command carries no state; whether the listener ended up as wanted is judged only by reading
// the flag again afterwards.
DWORD ManagerLink::SetListener(const ListenerRow& row, DWORD state, DWORD* reason) const {
  if (ReadListenerSetting(row.valueName, row.defaultState) == state) {
    return BL_OK;  // nothing to do: nothing sent, written or read again
  }
  HWND window = FindManagerWindow();
  if (window != nullptr) {
    // The manager switches the listener and stores the flag before its window procedure
    // returns; the reply means nothing. The library writes nothing itself in this case.
    SendMessageA(window, WM_COMMAND, row.toggleCommand, 0);
  } else {
    LSTATUS status = ERROR_SUCCESS;
    if (WriteListenerSetting(row.valueName, state, &status) != SETTING_OK) {
      ReportReason(reason, static_cast<DWORD>(status));
      return BL_ERR_SETTING_WRITE;
    }
  }
  return ReadListenerSetting(row.valueName, row.defaultState) == state ? BL_OK
                                                                       : BL_ERR_NOT_CONFIRMED;
}

DWORD ManagerLink::ReadListenerSetting(const char* valueName, DWORD defaultState) const {
  // The store writes the result only when it succeeds, so every failure of the read (missing
  // key or value, registry error, wrong type, text too long) leaves the default in place.
  DWORD flag = defaultState;
  ReadSettingNumber(kListenerSection, valueName, &flag, defaultState);
  return flag;
}

int ManagerLink::WriteListenerSetting(const char* valueName, DWORD state, LSTATUS* status) const {
  return WriteSettingNumber(kListenerSection, valueName, state, status);
}
