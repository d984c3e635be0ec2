// The exported functions that answer by themselves, through one message to the manager, or by
// handing the request to ManagerLink.
#include "blapi.h"

#include "api/last_error.h"
#include "api/library_state.h"
#include "manager/manager_link.h"

namespace {

// For the sub-commands whose reply means nothing to the caller.
DWORD NotifyManager(WPARAM command, LPARAM value = 0) {
  LRESULT ignored = 0;
  return Link().SendManagerCommand(command, value, &ignored) ? BL_OK : BL_ERR_NOT_RUNNING;
}

// The caller's 32-bit value travels unchanged in the second message parameter: in its low 32 bits
// where LPARAM is 64 bits wide, with the high ones zero.
LPARAM AsMessageValue(DWORD value) { return static_cast<LPARAM>(value); }

}  // namespace

extern "C" {

DWORD WINAPI BlGetApiVersion(DWORD* version) {
  if (version == nullptr) {
    return BadArgument(BL_ERR_NULL_ARG);
  }
  *version = BL_API_VERSION;
  return BL_OK;
}

DWORD WINAPI BlGetSyncStatus(DWORD* syncStatus) {
  if (syncStatus == nullptr) {
    return BadArgument(BL_ERR_NULL_ARG);
  }
  LRESULT reply = 0;
  if (!Link().SendManagerCommand(CMD_SYNC_STATUS, 0, &reply)) {
    return BL_ERR_NOT_RUNNING;
  }
  *syncStatus = ManagerLink::ReplyValue(reply) != 0 ? 1 : 0;
  return BL_OK;
}

DWORD WINAPI BlCheckApiStatus(void) {
  LRESULT reply = 0;
  if (!Link().SendManagerCommand(CMD_STATUS, 0, &reply)) {
    return BL_ERR_NOT_RUNNING;
  }
  return ManagerLink::IsAcknowledgement(reply) ? BL_OK : BL_ERR_NOT_CONFIRMED;
}

DWORD WINAPI BlDisplayCustomDlg(void) { return NotifyManager(CMD_CUSTOM_DLG); }

DWORD WINAPI BlDisplaySetupDlg(void) { return NotifyManager(CMD_SETUP_DLG); }

DWORD WINAPI BlDisplayLog(DWORD value) {
  return NotifyManager(CMD_SHOW_LOG, AsMessageValue(value));
}

DWORD WINAPI BlResetComm(void) { return NotifyManager(CMD_RESET_COMM); }

DWORD WINAPI BlRefreshConduitInfo(void) {
  LRESULT reply = 0;
  if (!Link().SendManagerCommand(CMD_REFRESH_CONDUITS, 0, &reply)) {
    return BL_ERR_NOT_RUNNING;
  }
  return ManagerLink::ReplyValue(reply);
}

// Every failure of ChangeAppStatus comes with a system reason.
DWORD WINAPI BlSetAppStatus(DWORD action, DWORD flags) {
  DWORD reason = ERROR_SUCCESS;
  DWORD result = Link().ChangeAppStatus(action, flags, &reason);
  return result == BL_OK ? result : FailWith(result, reason);
}

DWORD WINAPI BlDisplayFileLink(DWORD value) {
  return NotifyManager(CMD_FILE_LINK, AsMessageValue(value));
}

}  // extern "C"
