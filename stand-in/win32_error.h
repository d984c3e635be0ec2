/*
 * Host stand-in: the system error numbers and the calling thread's last error. The registry calls
 * return these numbers as their status, a failing CreateProcessA leaves one in the thread's last
 * error, and the library leaves one there beside each failure code of its exports. Valid C,
 * because the public header includes the stand-in in native builds.
 */
#ifndef BLAPI_STAND_IN_WIN32_ERROR_H
#define BLAPI_STAND_IN_WIN32_ERROR_H

#include "win32_types.h"

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_MORE_DATA 234L
#define ERROR_NOACCESS 998L
#define ERROR_KEY_DELETED 1018L
#define ERROR_TIMEOUT 1460L
#define ERROR_UNSUPPORTED_TYPE 1630L
#define ERROR_REQUEST_REFUSED 4320L

#ifdef __cplusplus
extern "C" {
#endif

/* The calling thread's last error, one per thread as on Windows; 0 in a new thread. Only
 * SetLastError and a failing CreateProcessA change it (and the stand-in's Reset, for the thread
 * that calls it). */
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_STAND_IN_WIN32_ERROR_H */
