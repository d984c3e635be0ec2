/* Host stand-in: process creation and handles. A failing CreateProcessA leaves its reason in the
 * thread's last error (win32_error.h). */
#ifndef BLAPI_STAND_IN_WIN32_PROCESS_H
#define BLAPI_STAND_IN_WIN32_PROCESS_H

#include "win32_error.h"
#include "win32_types.h"

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100
#define SW_SHOWDEFAULT 10
#define NORMAL_PRIORITY_CLASS 0x00000020
#define DETACHED_PROCESS 0x00000008

#ifdef __cplusplus
extern "C" {
#endif

/* Records the call and answers as the test scripted it: on success fills the process record with
 * two new handles, on failure returns FALSE, leaves the record untouched and sets the thread's
 * last error: the error of a failure the test asked for; else, as Windows does,
 * ERROR_INVALID_PARAMETER for a missing program name or record and ERROR_PATH_NOT_FOUND for an
 * empty program name; else ERROR_FILE_NOT_FOUND, as for a program that is not there. */
BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                           DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                           LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);

/* Closes a handle that CreateProcessA gave out; FALSE for any other value or a second close. */
BOOL WINAPI CloseHandle(HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_STAND_IN_WIN32_PROCESS_H */
