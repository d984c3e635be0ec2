// The manager's settings as they are stored, read raw (type and bytes) for the lines that say
// what the library read and for doctor. Reads only.
#pragma once

#include <windows.h>

#include <string>

namespace blctl {

// The full key of a settings section, as a user types it for reg.exe.
std::string SectionKeyForUsers(const char* section);

// Opens a section as the library opens it (full access) and closes it again: the status.
LONG TryOpenSection(const char* section, REGSAM access);

struct RawValue {
  LONG status;  // of the open or the query; ERROR_SUCCESS when read
  DWORD type;
  std::string data;  // the bytes as stored
  // A text's bytes up to its first zero.
  std::string Text() const;
};
RawValue ReadRawValue(const char* section, const char* name);

// The configured program path when it is a text the library would launch (a REG_SZ value),
// else "".
std::string ConfiguredProgram();

// "REG_SZ", "REG_DWORD", ... or "type N".
std::string TypeName(DWORD type);

}  // namespace blctl
