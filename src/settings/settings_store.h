// The per-user settings store: typed reads and writes of the Brimlet Manager's settings under
// HKEY_CURRENT_USER\Software\Calvora\Tevra Revurez\<section>, value <valueName>.
//
// Three standalone calls without state. Each checks the two names first (the section, then the
// value name; nothing else is looked at before), opens or creates the section's one key with
// KEY_ALL_ACCESS, does its work and closes the key before it returns. A missing key or value is
// not an error for the reads: the caller's default is delivered. The result codes stay inside the
// library; its callers translate them into their own.
//
// The pointer arguments are checked late, each where the first outcome that needs it is reached,
// not on entry: that order is the behaviour (a registry failure or a missing key decides before a
// null pointer does), so it is kept on purpose.
//
// Each call also reports, through `status` unless that is null, the system's reason beside its
// result: ERROR_SUCCESS with SETTING_OK; the status of the registry call that failed with
// SETTING_ERR_REGISTRY; ERROR_MORE_DATA with SETTING_ERR_BUFFER_TOO_SMALL; ERROR_UNSUPPORTED_TYPE
// with SETTING_ERR_WRONG_TYPE; ERROR_INVALID_PARAMETER with the argument codes. The store never
// touches the thread's last error: the registry calls return their status instead of setting it.
#pragma once

#include <windows.h>

enum SettingResult : int {
  SETTING_OK = 0,
  SETTING_ERR_NULL_ARG = -1,          // a pointer this outcome needs is null
  SETTING_ERR_BUFFER_TOO_SMALL = -2,  // text read: no buffer, or too small; needed count stored
  SETTING_ERR_WRONG_TYPE = -3,        // the value exists with a type the call does not accept
  // -4 is not assigned.
  SETTING_ERR_REGISTRY = -5,        // a registry call failed other than with "not found"
  SETTING_ERR_BAD_VALUE_NAME = -6,  // value name null, empty or longer than 260 bytes
  SETTING_ERR_BAD_SECTION = -7,     // section name null, empty or longer than 260 bytes
};

// Longest section or value name, in bytes, terminator not counted.
constexpr int kSettingNameLimit = 260;

// Reads a REG_SZ setting into `buffer` (may be null) of `*size` bytes. On return `*size` holds the
// value's size as stored (terminator included when it was stored with one), or the length of
// `defaultText` plus 1 when the setting is missing and the default is delivered instead. A text
// stored without its terminator is handed over as read, unterminated when it fills the buffer:
// the caller must not read past `*size` bytes. A negative `*size` counts as a buffer of 0 bytes.
int ReadSettingString(const char* section, const char* valueName, char* buffer, int* size,
                      const char* defaultText, LSTATUS* status = nullptr);

// Reads a REG_DWORD setting, or a REG_SZ one holding decimal text of at most 15 characters, into
// `*number`, which is written only when the result is SETTING_OK; `defaultNumber` when missing.
int ReadSettingNumber(const char* section, const char* valueName, DWORD* number,
                      DWORD defaultNumber, LSTATUS* status = nullptr);

// Stores `number` as REG_DWORD, creating the section's key if needed. An existing value of any
// other type is left as it is, never overwritten (SETTING_ERR_WRONG_TYPE). After a failure, a key
// this call created is deleted again.
int WriteSettingNumber(const char* section, const char* valueName, DWORD number,
                       LSTATUS* status = nullptr);
