// The exported functions of the connection listeners.
#include "blapi.h"

#include "api/last_error.h"
#include "api/library_state.h"
#include "manager/manager_link.h"
#include "manager_settings.h"

namespace {

// The row of a connection type (CONN_LOCAL, CONN_MODEM, CONN_NETWORK), or null for any other.
const manager_settings::ListenerRow* ListenerRowOf(DWORD type) {
  return type < static_cast<DWORD>(manager_settings::kListenerCount)
             ? &manager_settings::kListenerRows[type]
             : nullptr;
}

}  // namespace

extern "C" {

// The type first, then the pointer. The answer is the stored flag, whether or not the manager
// runs: its window is not looked up.
DWORD WINAPI BlGetCommStatus(DWORD type, DWORD* state) {
  const manager_settings::ListenerRow* row = ListenerRowOf(type);
  if (row == nullptr) {
    return BadArgument(BL_ERR_BAD_CONN_TYPE);
  }
  if (state == nullptr) {
    return BadArgument(BL_ERR_NULL_ARG);
  }
  *state = Link().ReadListenerSetting(row->valueName, row->defaultState);
  return BL_OK;
}

// The state first, then the type: a bad state and a bad type together give BL_ERR_BAD_CONN_STATE.
// The type's row is looked up once, and the listener is switched by that row.
DWORD WINAPI BlSetCommStatus(DWORD type, DWORD state) {
  if (state != 0 && state != 1) {
    return BadArgument(BL_ERR_BAD_CONN_STATE);
  }
  const manager_settings::ListenerRow* row = ListenerRowOf(type);
  if (row == nullptr) {
    return BadArgument(BL_ERR_BAD_CONN_TYPE);
  }
  DWORD reason = ERROR_SUCCESS;
  DWORD result = Link().SetListener(*row, state, &reason);
  // Only a failed write has a system reason; a flag not confirmed has none.
  return result == BL_ERR_SETTING_WRITE ? FailWith(result, reason) : result;
}

}  // extern "C"
