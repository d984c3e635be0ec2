/* A BLAPI.dll that is not the library, for blctl's loader: the twelve functions under the same
 * names and ordinals (or, by its module definition, fewer), which reach no manager. Its interface
 * version is FOREIGN_INTERFACE_VERSION, another than the library's. */
#include <blapi.h>

#define FOREIGN_INTERFACE_VERSION ((DWORD)0x00020000)

DWORD WINAPI BlGetApiVersion(DWORD* version) {
  if (version == NULL) {
    return BL_ERR_NULL_ARG;
  }
  *version = FOREIGN_INTERFACE_VERSION;
  return BL_OK;
}

DWORD WINAPI BlGetSyncStatus(DWORD* syncStatus) {
  (void)syncStatus;
  return BL_ERR_NOT_RUNNING;
}

DWORD WINAPI BlCheckApiStatus(void) { return BL_ERR_NOT_RUNNING; }
DWORD WINAPI BlDisplayCustomDlg(void) { return BL_ERR_NOT_RUNNING; }
DWORD WINAPI BlDisplaySetupDlg(void) { return BL_ERR_NOT_RUNNING; }

DWORD WINAPI BlDisplayLog(DWORD value) {
  (void)value;
  return BL_ERR_NOT_RUNNING;
}

DWORD WINAPI BlResetComm(void) { return BL_ERR_NOT_RUNNING; }

DWORD WINAPI BlSetCommStatus(DWORD type, DWORD state) {
  (void)type;
  (void)state;
  return BL_ERR_NOT_RUNNING;
}

DWORD WINAPI BlGetCommStatus(DWORD type, DWORD* state) {
  (void)type;
  if (state == NULL) {
    return BL_ERR_NULL_ARG;
  }
  *state = 0;
  return BL_OK;
}

DWORD WINAPI BlRefreshConduitInfo(void) { return BL_ERR_NOT_RUNNING; }

DWORD WINAPI BlSetAppStatus(DWORD action, DWORD flags) {
  (void)action;
  (void)flags;
  return BL_ERR_NOT_RUNNING;
}

DWORD WINAPI BlDisplayFileLink(DWORD value) {
  (void)value;
  return BL_ERR_NOT_RUNNING;
}
