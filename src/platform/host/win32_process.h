/* Host stand-in: process creation and handles. */
#ifndef BLAPI_PLATFORM_HOST_WIN32_PROCESS_H
#define BLAPI_PLATFORM_HOST_WIN32_PROCESS_H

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

/* The system error numbers that process creation reports and that the library leaves in the
 * thread's last error (the registry's own are in win32_registry.h). */
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_TIMEOUT 1460L
#define ERROR_UNSUPPORTED_TYPE 1630L
#define ERROR_REQUEST_REFUSED 4320L

#ifdef __cplusplus
extern "C" {
#endif

/* Records the call and answers as the test scripted it: on success fills the process record with
 * two new handles, on failure returns FALSE, leaves the record untouched and sets the thread's
 * last error (ERROR_PATH_NOT_FOUND for an empty program name, as Windows does, else the error
 * the test chose). */
BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                           DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                           LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);

/* Closes a handle that CreateProcessA gave out; FALSE for any other value or a second close. */
BOOL WINAPI CloseHandle(HANDLE handle);

/* The calling thread's last error, one per thread as on Windows; 0 in a new thread. Only
 * SetLastError and a failing CreateProcessA change it. */
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_PLATFORM_HOST_WIN32_PROCESS_H */
