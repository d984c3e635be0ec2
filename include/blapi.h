/*
 * BLAPI: client interface of the Brimlet Manager.
 *
 * Every function returns a 32-bit result code: BL_OK, or one of the BL_ERR_ codes, which all have
 * bit 28 set. Functions that talk to the manager find its window afresh on every call and wait,
 * without a time limit, for its window procedure to answer. Nothing is kept between calls.
 *
 * After a failure code, GetLastError() gives the system's reason, as each function says below;
 * the result code itself is the same with or without it. BL_ERR_NULL_ARG, BL_ERR_BAD_CONN_TYPE,
 * BL_ERR_BAD_CONN_STATE and BL_ERR_BAD_APP_ACTION leave ERROR_INVALID_PARAMETER. After BL_OK,
 * BL_ERR_NOT_RUNNING and BL_ERR_NOT_CONFIRMED nothing is promised: the last error is whatever
 * the system calls made on the way left there. Read it at once, before any other call.
 *
 * Usable from C (C89 and later) and C++, in 32-bit and 64-bit programs: BLAPI.dll comes for
 * both, with the same exports at the same ordinals. Link against an import library (libblapi.dll.a
 * for MinGW, BLAPI.lib for MSVC-style linkers), or load BLAPI.dll and import by name or by
 * ordinal (given as @n beside each function).
 */
#ifndef BLAPI_H
#define BLAPI_H

#include <windows.h>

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

/*
 * The exports. Each is WINAPI (stdcall on 32-bit x86), exported under its plain name and at the
 * ordinal given as @n. Every argument and result is 32 bits wide, in 64-bit programs too. No
 * function keeps anything between calls, takes a lock or starts a thread; each runs on the
 * caller's thread until it returns.
 *
 * "Sends" below means: finds the manager's window afresh and sends it one message with
 * SendMessageA, which waits, without a time limit, until the manager's window procedure
 * returns; a manager that hangs in it keeps the caller waiting as long. Every function that
 * sends returns BL_ERR_NOT_RUNNING, having sent nothing, when there is no manager window.
 * A function that blocks is best called off the thread that runs the caller's windows, whose
 * messages wait meanwhile (none are pumped).
 *
 * Threads: any function may be called from any thread, and several at once; nothing is
 * serialised. Calls that change the same thing race as the separate steps they are (see
 * BlSetCommStatus and BlSetAppStatus).
 *
 * Replies: a function that looks at the manager's reply takes its low 32 bits, (DWORD) of the
 * LRESULT. In a 64-bit process the reply of a 32-bit manager arrives sign-extended; taking the
 * low 32 bits gives a 32-bit and a 64-bit client the same answer from the same manager.
 */

/* @2: stores BL_API_VERSION at *version. Works without the manager; sends nothing.
 * Returns BL_OK, or BL_ERR_NULL_ARG when version is null (last error ERROR_INVALID_PARAMETER).
 * Does not block. */
DWORD WINAPI BlGetApiVersion(DWORD* version);

/* @100: asks the manager for its sync status (sends CMD_SYNC_STATUS) and stores 1 at *syncStatus
 * when the low 32 bits of the reply are nonzero, 0 when they are zero.
 * Returns BL_OK; BL_ERR_NULL_ARG when syncStatus is null (tested first: nothing is sent; last
 * error ERROR_INVALID_PARAMETER); BL_ERR_NOT_RUNNING, storing nothing. Blocks for the send. */
DWORD WINAPI BlGetSyncStatus(DWORD* syncStatus);

/* @101: asks whether the manager is ready (sends CMD_STATUS).
 * Returns BL_OK when the low 32 bits of the reply equal MANAGER_ACK, BL_ERR_NOT_CONFIRMED for
 * any other reply (0 included), BL_ERR_NOT_RUNNING. Blocks for the send. */
DWORD WINAPI BlCheckApiStatus(void);

/* @102: asks the manager to show its custom dialog (sends CMD_CUSTOM_DLG); the reply is ignored.
 * Returns BL_OK or BL_ERR_NOT_RUNNING. Blocks for the send: as long as the manager takes to
 * handle the command, which may include the dialog itself. */
DWORD WINAPI BlDisplayCustomDlg(void);

/* @103: asks the manager to show its setup dialog (sends CMD_SETUP_DLG); as BlDisplayCustomDlg. */
DWORD WINAPI BlDisplaySetupDlg(void);

/* @104: asks the manager to show its log (sends CMD_SHOW_LOG); value goes to the manager
 * unchanged, as the message's second parameter (its low 32 bits where LPARAM is 64 bits wide),
 * and means what the manager makes of it. The reply is ignored.
 * Returns BL_OK or BL_ERR_NOT_RUNNING. Blocks for the send. */
DWORD WINAPI BlDisplayLog(DWORD value);

/* @105: asks the manager to reset its communications (sends CMD_RESET_COMM); the reply is ignored.
 * Returns BL_OK or BL_ERR_NOT_RUNNING. Blocks for the send. */
DWORD WINAPI BlResetComm(void);

/* @106: switches one listener, type CONN_LOCAL, CONN_MODEM or CONN_NETWORK, on (state 1) or off
 * (state 0). Reads the listener's flag from the manager's settings ("Brimlet Manager" under
 * HKCU\Software\Calvora\Tevra Revurez, shared by 32-bit and 64-bit programs) and, if it already
 * equals state, returns BL_OK at once. Otherwise, while the manager runs, sends it the toggle
 * command (WM_COMMAND with IDM_TOGGLE_*) and writes nothing itself; while it does not run, writes
 * state into the setting as a REG_DWORD. Then reads the flag again.
 * Returns BL_OK when the flag now equals state; BL_ERR_BAD_CONN_STATE when state is neither 0
 * nor 1 (tested first); BL_ERR_BAD_CONN_TYPE; BL_ERR_SETTING_WRITE when the write failed;
 * BL_ERR_NOT_CONFIRMED when the flag read back differs. Blocks for the send, if any.
 * Last error after BL_ERR_SETTING_WRITE: the status of the registry call that failed (creating
 * the key, querying the stored value's type, or setting it), or ERROR_UNSUPPORTED_TYPE when the
 * stored value is not a REG_DWORD (a decimal text, say): such a value is never overwritten, so
 * every switch of that listener without the manager fails until it is repaired or removed.
 * After BL_ERR_NOT_CONFIRMED the listener is in whatever state BlGetCommStatus then reports;
 * nothing is undone. Two calls at once on one listener may both find it differing and toggle
 * it twice, leaving it as it was. */
DWORD WINAPI BlSetCommStatus(DWORD type, DWORD state);

/* @107: stores at *state the listener flag of type CONN_LOCAL, CONN_MODEM or CONN_NETWORK as the
 * manager's settings hold it, a 32-bit number not reduced to 0 or 1; when it cannot be read, the
 * default: 1 for CONN_LOCAL, 0 for the others. Sends nothing and changes nothing, whether or not
 * the manager runs.
 * Returns BL_OK; BL_ERR_BAD_CONN_TYPE (tested first), storing nothing; BL_ERR_NULL_ARG when state
 * is null; both with the last error ERROR_INVALID_PARAMETER. Does not block. */
DWORD WINAPI BlGetCommStatus(DWORD type, DWORD* state);

/* @108: asks the manager to refresh its conduit information (sends CMD_REFRESH_CONDUITS).
 * Returns the low 32 bits of the manager's reply, whatever they are (a reply of 0 reads as
 * BL_OK, and a reply may look like any result code), or BL_ERR_NOT_RUNNING. Blocks for the
 * send. The last error promises nothing after it, whatever the reply: the reply is the
 * manager's, not a failure of the library's. */
DWORD WINAPI BlRefreshConduitInfo(void);

/* @109: stops (APP_STOP), starts (APP_START) or restarts (APP_RESTART) the manager.
 * Stop: sends CMD_QUIT and then looks for the manager's window every 100 ms until it has gone;
 * with no manager running, returns BL_OK at once.
 * Start: with the manager running, returns BL_OK and ignores flags. Otherwise reads the program
 * path from the setting "BrimletPath" of section "Core" in the manager's settings, launches it
 * (CreateProcessA) with the switches that flags select (LAUNCH_FLAG_*) as its command line, and
 * looks for its window every 100 ms until it appears.
 * Restart: sends CMD_QUIT and, whatever the reply, waits for the window to go; then starts as
 * above. With no manager running, a restart simply starts it.
 * The manager is started with none of the caller's handles: handle inheritance is off and its
 * standard input, output and error are null, so a caller's pipes and files stay the caller's
 * (a script reading the caller's output does not wait for the manager). It is started detached
 * from the caller's console (creation flags NORMAL_PRIORITY_CLASS | DETACHED_PROCESS), so that it
 * neither holds nor ends with it. It gets the caller's environment and current directory.
 * Returns BL_OK; BL_ERR_BAD_APP_ACTION for any other action, with nothing sent;
 * BL_ERR_STOP_FAILED when the manager refuses to quit (stop only) or its window is still there
 * after about 6 s; BL_ERR_NO_PATH when the path setting cannot be read (not a text, 512 bytes or
 * more); BL_ERR_LAUNCH_FAILED when the path is empty or no program, or no window has appeared
 * after about 120 s (the launched process is left running).
 * BL_OK from a stop means that the manager's window has gone, not that its process has ended.
 * Last error after each failure:
 *   BL_ERR_BAD_APP_ACTION: ERROR_INVALID_PARAMETER.
 *   BL_ERR_STOP_FAILED: ERROR_REQUEST_REFUSED when the manager did not acknowledge the quit
 *     (stop only); ERROR_TIMEOUT when its window did not go within the wait.
 *   BL_ERR_NO_PATH: the status of the registry call that failed; ERROR_MORE_DATA for a path too
 *     long for its 512-byte buffer; ERROR_UNSUPPORTED_TYPE for a value that is not REG_SZ
 *     (REG_EXPAND_SZ included); ERROR_NOT_ENOUGH_MEMORY when the path's buffer could not be had.
 *   BL_ERR_LAUNCH_FAILED: CreateProcessA's own error when the process could not be created (a
 *     missing value reads as the empty path, which it refuses: ERROR_PATH_NOT_FOUND under
 *     Wine); ERROR_TIMEOUT when it was created but its window did not appear within the wait;
 *     ERROR_NOT_ENOUGH_MEMORY when the command line could not be built.
 * Nothing is serialised: two starts at once may both find no manager and launch two.
 * Blocks, besides the sends: about 6.1 s at most to stop, 120.1 s to start, 126 s to restart;
 * call it off the thread that runs the caller's windows. */
DWORD WINAPI BlSetAppStatus(DWORD action, DWORD flags);

/* @1110: asks the manager to show a file link (sends CMD_FILE_LINK); value goes to the manager
 * unchanged, as for BlDisplayLog. The reply is ignored.
 * Returns BL_OK or BL_ERR_NOT_RUNNING. Blocks for the send. */
DWORD WINAPI BlDisplayFileLink(DWORD value);

/*
 * BlResultName: the name of a result code ("BL_OK", "BL_ERR_NOT_RUNNING", ...), and for any other
 * value the fixed text "not a BLAPI result code"; never null. Defined here, in the header, for
 * each program that calls it: it is no export of BLAPI.dll.
 */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define BLAPI_HEADER_INLINE static inline
#else
#define BLAPI_HEADER_INLINE static __inline /* C89: the compilers' own spelling */
#endif

BLAPI_HEADER_INLINE const char* BlResultName(DWORD code) {
  switch (code) {
    case BL_OK:
      return "BL_OK";
    case BL_ERR_NOT_RUNNING:
      return "BL_ERR_NOT_RUNNING";
    case BL_ERR_BAD_CONN_TYPE:
      return "BL_ERR_BAD_CONN_TYPE";
    case BL_ERR_NOT_CONFIRMED:
      return "BL_ERR_NOT_CONFIRMED";
    case BL_ERR_SETTING_WRITE:
      return "BL_ERR_SETTING_WRITE";
    case BL_ERR_BAD_APP_ACTION:
      return "BL_ERR_BAD_APP_ACTION";
    case BL_ERR_STOP_FAILED:
      return "BL_ERR_STOP_FAILED";
    case BL_ERR_NO_PATH:
      return "BL_ERR_NO_PATH";
    case BL_ERR_LAUNCH_FAILED:
      return "BL_ERR_LAUNCH_FAILED";
    case BL_ERR_BAD_CONN_STATE:
      return "BL_ERR_BAD_CONN_STATE";
    case BL_ERR_NULL_ARG:
      return "BL_ERR_NULL_ARG";
    default:
      return "not a BLAPI result code";
  }
}

#undef BLAPI_HEADER_INLINE

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_H */
