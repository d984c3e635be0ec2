// The connection listener flags: read from the manager's settings, switched through the running
// manager's toggle command, or written directly while it is not running.
#include "manager/listener_settings.h"
#include "manager/manager_link.h"

#include "blapi.h"
#include "settings/settings_store.h"

namespace {

constexpr char kListenerSection[] = "Brimlet Manager";

// Indexed by connection type. Constant-initialised: no code runs to set it up.
constexpr ListenerSetting kListeners[] = {
    {"Local", 1, IDM_TOGGLE_LOCAL},      // CONN_LOCAL
    {"Modem", 0, IDM_TOGGLE_MODEM},      // CONN_MODEM
    {"Network", 0, IDM_TOGGLE_NETWORK},  // CONN_NETWORK
};
static_assert(CONN_LOCAL == 0 && CONN_MODEM == 1 && CONN_NETWORK == 2,
              "the table is indexed by connection type");

// One algorithm for all three listeners. The flag and the wanted state are compared as full
// 32-bit numbers, so a stored flag other than 0 or 1 never counts as either state. The toggle
// command carries no state; whether the listener ended up as wanted is judged only by reading
// the flag again afterwards.
DWORD SetListener(const ManagerLink& link, DWORD type, DWORD state) {
  const ListenerSetting& row = kListeners[type];
  if (link.ReadListenerSetting(row.valueName, row.defaultState) == state) {
    return BL_OK;  // nothing to do: nothing sent, written or read again
  }
  HWND window = link.FindManagerWindow();
  if (window != nullptr) {
    // The manager switches the listener and stores the flag before its window procedure
    // returns; the reply means nothing. The library writes nothing itself in this case.
    SendMessageA(window, WM_COMMAND, row.toggleCommand, 0);
  } else if (link.WriteListenerSetting(row.valueName, state) != SETTING_OK) {
    return BL_ERR_SETTING_WRITE;
  }
  return link.ReadListenerSetting(row.valueName, row.defaultState) == state ? BL_OK
                                                                            : BL_ERR_NOT_CONFIRMED;
}

}  // namespace

const ListenerSetting* ListenerSettingOf(DWORD type) {
  return type < sizeof kListeners / sizeof kListeners[0] ? &kListeners[type] : nullptr;
}

DWORD ManagerLink::SetLocalListener(DWORD state) const {
  return SetListener(*this, CONN_LOCAL, state);
}

DWORD ManagerLink::SetModemListener(DWORD state) const {
  return SetListener(*this, CONN_MODEM, state);
}

DWORD ManagerLink::SetNetworkListener(DWORD state) const {
  return SetListener(*this, CONN_NETWORK, state);
}

DWORD ManagerLink::ReadListenerSetting(const char* valueName, DWORD defaultState) const {
  // The store writes the result only when it succeeds, so every failure of the read (missing
  // key or value, registry error, wrong type, text too long) leaves the default in place.
  DWORD flag = defaultState;
  ReadSettingNumber(kListenerSection, valueName, &flag, defaultState);
  return flag;
}

int ManagerLink::WriteListenerSetting(const char* valueName, DWORD state) const {
  return WriteSettingNumber(kListenerSection, valueName, state);
}
