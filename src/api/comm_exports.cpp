// The exported functions of the connection listeners.
#include "blapi.h"

#include "api/library_state.h"
#include "manager/listener_settings.h"
#include "manager/manager_link.h"

extern "C" {

// The type first, then the pointer. The answer is the stored flag, whether or not the manager
// runs: its window is not looked up.
DWORD WINAPI BlGetCommStatus(DWORD type, DWORD* state) {
  const ListenerSetting* setting = ListenerSettingOf(type);
  if (setting == nullptr) {
    return BL_ERR_BAD_CONN_TYPE;
  }
  if (state == nullptr) {
    return BL_ERR_NULL_ARG;
  }
  *state = Link().ReadListenerSetting(setting->valueName, setting->defaultState);
  return BL_OK;
}

// The state first, then the type: a bad state and a bad type together give BL_ERR_BAD_CONN_STATE.
DWORD WINAPI BlSetCommStatus(DWORD type, DWORD state) {
  if (state != 0 && state != 1) {
    return BL_ERR_BAD_CONN_STATE;
  }
  switch (type) {
    case CONN_LOCAL:
      return Link().SetLocalListener(state);
    case CONN_MODEM:
      return Link().SetModemListener(state);
    case CONN_NETWORK:
      return Link().SetNetworkListener(state);
    default:
      return BL_ERR_BAD_CONN_TYPE;
  }
}

}  // extern "C"
