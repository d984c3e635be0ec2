/*
 * BLAPI: client interface of the Brimlet Manager.
 *
 * Every function returns a 32-bit result code: BL_OK, or one of the BL_ERR_ codes, which all have
 * bit 28 set. Functions that talk to the manager find its window afresh on every call and wait,
 * without a time limit, for its window procedure to answer. Nothing is kept between calls.
 *
 * Usable from C and C++. Link against the BLAPI import library, or load BLAPI.dll and import by
 * name or by ordinal (given beside each function).
 */
#ifndef BLAPI_H
#define BLAPI_H

#ifdef _WIN32
#include <windows.h>
#else
/* Native test builds: the project's own stand-in declares the same Win32 types. */
#include "win32_api.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Interface version: major in the high 16 bits, minor in the low 16 bits. */
#define BL_API_VERSION ((DWORD)0x00010001)

/* Result codes. */
#define BL_OK ((DWORD)0x00000000)
#define BL_ERR_NOT_RUNNING ((DWORD)0x10000001)    /* no manager window exists */
#define BL_ERR_BAD_CONN_TYPE ((DWORD)0x10000002)  /* connection type not 0, 1 or 2 */
#define BL_ERR_NOT_CONFIRMED ((DWORD)0x10000003)  /* not acknowledged, or setting not as wanted */
#define BL_ERR_SETTING_WRITE ((DWORD)0x10000004)  /* listener setting could not be written */
#define BL_ERR_BAD_APP_ACTION ((DWORD)0x10000005) /* application action not 0, 1 or 2 */
#define BL_ERR_STOP_FAILED ((DWORD)0x10000006)    /* quit refused, or window did not go away */
#define BL_ERR_NO_PATH ((DWORD)0x10000007)        /* manager program path unreadable */
#define BL_ERR_LAUNCH_FAILED ((DWORD)0x10000008)  /* process not created, or no window in time */
#define BL_ERR_BAD_CONN_STATE ((DWORD)0x10000009) /* listener state not 0 or 1 */
#define BL_ERR_NULL_ARG ((DWORD)0x1000000A)       /* a required output pointer is null */

/* Connection types. */
#define CONN_LOCAL 0
#define CONN_MODEM 1
#define CONN_NETWORK 2

/* Application actions. */
#define APP_STOP 0
#define APP_START 1
#define APP_RESTART 2

/* Launch flags: each selects one switch of the manager's command line. LAUNCH_FLAG_R counts only
 * when LAUNCH_FLAG_D is clear; every other bit is ignored. */
#define LAUNCH_FLAG_R ((DWORD)0x00000001)  /* " -r" */
#define LAUNCH_FLAG_D ((DWORD)0x00000002)  /* " -d" */
#define LAUNCH_FLAG_V ((DWORD)0x00000010)  /* " -v" */
#define LAUNCH_FLAG_L1 ((DWORD)0x00000100) /* " -l1" */
#define LAUNCH_FLAG_L2 ((DWORD)0x00000200) /* " -l2" */
#define LAUNCH_FLAG_C ((DWORD)0x00010000)  /* " -c" */

/* The manager's window: the top-level window of this class, whatever its title. */
#define MANAGER_WINDOW_CLASS "Vanterock"

/* The private message: first parameter a sub-command, second its argument, result the reply. */
#define MANAGER_API_MESSAGE 0xBEC5
#define CMD_STATUS 0           /* reply MANAGER_ACK when ready */
#define CMD_QUIT 1             /* reply MANAGER_ACK when the quit is accepted */
#define CMD_SYNC_STATUS 2      /* reply the sync status, nonzero while syncing */
#define CMD_RESET_COMM 3       /* reply ignored */
#define CMD_CUSTOM_DLG 4       /* reply ignored */
#define CMD_SETUP_DLG 5        /* reply ignored */
#define CMD_SHOW_LOG 6         /* second parameter from the caller; reply ignored */
#define CMD_FILE_LINK 7        /* second parameter from the caller; reply ignored */
#define CMD_REFRESH_CONDUITS 8 /* reply handed back to the caller */

/* The manager's acknowledgement of CMD_STATUS and of an accepted CMD_QUIT. Neither 0 nor 1, nor
 * any small number, so that no unrelated window procedure gives it by accident. */
#define MANAGER_ACK ((DWORD)0x0BEC5ACE)

/* Menu commands, sent as WM_COMMAND (identifier, 0): each switches one listener over. */
#define IDM_TOGGLE_LOCAL 0x8006
#define IDM_TOGGLE_MODEM 0x8007
#define IDM_TOGGLE_NETWORK 0x800D

/* @2: stores BL_API_VERSION. Works without the manager. */
DWORD WINAPI BlGetApiVersion(DWORD* version);

/* @100: stores 1 while the manager reports a sync status, else 0. */
DWORD WINAPI BlGetSyncStatus(DWORD* syncStatus);

/* @101: BL_OK when the manager acknowledges the status query, else BL_ERR_NOT_CONFIRMED. */
DWORD WINAPI BlCheckApiStatus(void);

/* @102, @103: show the manager's custom or setup dialog. */
DWORD WINAPI BlDisplayCustomDlg(void);
DWORD WINAPI BlDisplaySetupDlg(void);

/* @104: show the manager's log; value is passed on to the manager as it is. */
DWORD WINAPI BlDisplayLog(DWORD value);

/* @105: reset the manager's communications. */
DWORD WINAPI BlResetComm(void);

/* @106: switches one listener (type CONN_*) on (state 1) or off (state 0): through the running
 * manager's toggle command, or in its settings when it is not running; then reads the flag back. */
DWORD WINAPI BlSetCommStatus(DWORD type, DWORD state);

/* @107: stores the listener flag of one connection type as stored in the manager's settings. */
DWORD WINAPI BlGetCommStatus(DWORD type, DWORD* state);

/* @108: refresh the manager's conduit information; returns the manager's reply unchanged. */
DWORD WINAPI BlRefreshConduitInfo(void);

/* @109: stops (APP_STOP), starts (APP_START) or restarts (APP_RESTART) the manager; flags are
 * LAUNCH_FLAG_* bits that choose the switches of its command line when it is started. */
DWORD WINAPI BlSetAppStatus(DWORD action, DWORD flags);

/* @1110: show a file link in the manager; value is passed on to the manager as it is. */
DWORD WINAPI BlDisplayFileLink(DWORD value);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_H */
