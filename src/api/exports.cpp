// The exported functions that answer by themselves or through one message to the manager.
#include "blapi.h"

#include "api/library_state.h"
#include "manager/manager_link.h"

namespace {

struct ManagerReply {
  bool delivered;  // false when no manager window exists: nothing was sent
  LRESULT value;
};

// Looks the manager's window up afresh and sends it one sub-command, waiting for the reply.
ManagerReply SendManagerCommand(WPARAM command, LPARAM value = 0) {
  HWND window = Link().FindManagerWindow();
  if (window == nullptr) {
    return {false, 0};
  }
  return {true, SendMessageA(window, MANAGER_API_MESSAGE, command, value)};
}

// For the sub-commands whose reply means nothing to the caller.
DWORD NotifyManager(WPARAM command, LPARAM value = 0) {
  return SendManagerCommand(command, value).delivered ? BL_OK : BL_ERR_NOT_RUNNING;
}

// The caller's 32-bit value travels unchanged in the second message parameter.
LPARAM AsMessageValue(DWORD value) { return static_cast<LPARAM>(value); }

}  // namespace

extern "C" {

DWORD WINAPI BlGetApiVersion(DWORD* version) {
  if (version == nullptr) {
    return BL_ERR_NULL_ARG;
  }
  *version = BL_API_VERSION;
  return BL_OK;
}

DWORD WINAPI BlGetSyncStatus(DWORD* syncStatus) {
  if (syncStatus == nullptr) {
    return BL_ERR_NULL_ARG;
  }
  ManagerReply reply = SendManagerCommand(CMD_SYNC_STATUS);
  if (!reply.delivered) {
    return BL_ERR_NOT_RUNNING;
  }
  *syncStatus = reply.value != 0 ? 1 : 0;
  return BL_OK;
}

DWORD WINAPI BlCheckApiStatus(void) {
  ManagerReply reply = SendManagerCommand(CMD_STATUS);
  if (!reply.delivered) {
    return BL_ERR_NOT_RUNNING;
  }
  return static_cast<DWORD>(reply.value) == MANAGER_ACK ? BL_OK : BL_ERR_NOT_CONFIRMED;
}

DWORD WINAPI BlDisplayCustomDlg(void) { return NotifyManager(CMD_CUSTOM_DLG); }

DWORD WINAPI BlDisplaySetupDlg(void) { return NotifyManager(CMD_SETUP_DLG); }

DWORD WINAPI BlDisplayLog(DWORD value) {
  return NotifyManager(CMD_SHOW_LOG, AsMessageValue(value));
}

DWORD WINAPI BlResetComm(void) { return NotifyManager(CMD_RESET_COMM); }

DWORD WINAPI BlRefreshConduitInfo(void) {
  ManagerReply reply = SendManagerCommand(CMD_REFRESH_CONDUITS);
  if (!reply.delivered) {
    return BL_ERR_NOT_RUNNING;
  }
  return static_cast<DWORD>(reply.value);
}

DWORD WINAPI BlDisplayFileLink(DWORD value) {
  return NotifyManager(CMD_FILE_LINK, AsMessageValue(value));
}

}  // extern "C"
