/*
 * Host stand-in: the registry calls the library makes, over an in-memory tree under
 * HKEY_CURRENT_USER, with the documented Win32 behaviour:
 *
 * - Key paths are sub-key strings of components separated by backslashes; empty components
 *   (doubled or trailing backslashes) are skipped, a leading backslash is ERROR_BAD_PATHNAME.
 *   Key and value names compare without regard to the case of A to Z. A null or empty value name
 *   is the key's default value. Lengths of names are not limited here.
 * - A missing key or value is ERROR_FILE_NOT_FOUND.
 * - RegQueryValueExA reports the value's type whenever it finds the value. With a data buffer
 *   that is too small it returns ERROR_MORE_DATA and the needed size and writes no data byte; with
 *   a null data pointer it succeeds and reports the size. It writes nothing past the stored bytes:
 *   a text stored without its terminating zero is handed back as stored. For a missing value it
 *   sets the type to REG_NONE, and the size to 0 when no data buffer was given.
 * - RegCreateKeyExA creates missing parents too, and tells REG_CREATED_NEW_KEY from
 *   REG_OPENED_EXISTING_KEY.
 * - RegDeleteKeyA refuses a key that has subkeys (ERROR_ACCESS_DENIED). A key deleted while a
 *   handle to it is open is gone at once; calls through that handle then fail with
 *   ERROR_KEY_DELETED, and the handle still has to be closed.
 * - Unknown or closed handles give ERROR_INVALID_HANDLE.
 *
 * Valid C, because the public header includes the stand-in in native builds.
 */
#ifndef BLAPI_STAND_IN_WIN32_REGISTRY_H
#define BLAPI_STAND_IN_WIN32_REGISTRY_H

#include "win32_error.h"
#include "win32_types.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)

#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0

#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#ifdef __cplusplus
extern "C" {
#endif

/* Opens an existing key below `key`; an empty or null sub-key opens `key` itself again. */
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);

/* Reads a value's type, size and data; see above for the size rules. */
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataSize);

/* Opens a key below `key`, creating it and any missing parents first. */
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY result, LPDWORD disposition);

/* Stores `dataSize` bytes as the value, with the given type, exactly as passed. */
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD dataSize);

/* Deletes a key below `key` that has no subkeys, with its values. */
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);

/* Closes a handle from RegOpenKeyExA or RegCreateKeyExA; closing HKEY_CURRENT_USER succeeds. */
LSTATUS WINAPI RegCloseKey(HKEY key);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_STAND_IN_WIN32_REGISTRY_H */
