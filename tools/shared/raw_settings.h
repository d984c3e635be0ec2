// The manager's settings as the registry stores them, read and written raw (a type and its bytes),
// once for every tool: blctl reads them as the library reads them to say what it read, the case
// runner stores a case's settings in that view and saves and puts back the user's own values as
// the registry holds them. A section is a key below the settings' base key (settings_key.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tool_shared {

// The two views of a value. kLibrary: the ANSI calls, which the library makes, so that a value
// reads as the library reads it (a text in the ANSI code page). kHeld: the wide calls, as the
// registry holds the value (a text as its UTF-16 bytes, whatever its characters and length). On
// the native build, whose stand-in holds plain bytes, both are the one view its calls give.
enum class SettingsView { kLibrary, kHeld };

// One value read: the status of the open or of the query (ERROR_SUCCESS when read,
// ERROR_FILE_NOT_FOUND when the key or the value does not exist), its type and its bytes.
struct RawValue {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::string bytes;
  // A text's bytes up to its first zero.
  std::string Text() const;
};

// The key of a settings section under HKEY_CURRENT_USER, as the library opens it.
std::string SectionKey(const char* section);
// The full key of a settings section, as a user types it for reg.exe.
std::string SectionKeyForUsers(const char* section);

// "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD", "REG_MULTI_SZ", or "type N".
std::string TypeName(DWORD type);

// One query of a value: RegQueryValueEx's data, size and type, through an open key.
using RawQuery = std::function<LONG(BYTE* data, DWORD* size, DWORD* type)>;
// The value through `query`: asked with a buffer of 1 KiB, and again with one of the size the
// system tells while the value does not fit (it may grow between two queries when another program
// stores it), four queries at most; ERROR_MORE_DATA when it never fitted.
RawValue QueryRawValue(const RawQuery& query);

// The value `name` of `section`, its key opened with `access` (blctl opens it as the library does,
// with full access, so that a key the library cannot use reads as failed there too).
RawValue ReadRawValue(SettingsView view, const char* section, const char* name, REGSAM access);

// On the Windows build: stores `bytes` exactly as `type` (creating the key), or deletes the value
// (a value or key that is not there is no failure). The registry's status.
LONG WriteRawValue(SettingsView view, const char* section, const char* name, DWORD type,
                   const std::string& bytes);
LONG DeleteRawValue(SettingsView view, const char* section, const char* name);

}  // namespace tool_shared
