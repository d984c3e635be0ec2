// The manager's settings as they are stored, read raw (type and bytes) for the lines that say
// what the library read and for doctor: tools/shared's raw settings (raw_settings.h) in the
// library's view, the key opened as the library opens it. Reads only.
#pragma once

#include <raw_settings.h>

#include <windows.h>

#include <string>

namespace blctl {

// The full key of a settings section, as a user types it for reg.exe.
using tool_shared::SectionKeyForUsers;

// Opens a section as the library opens it (full access) and closes it again: the status.
LONG TryOpenSection(const char* section, REGSAM access);

// A value as the library reads it: the status of the open (with full access, as the library
// opens the key) or of the query, its type and bytes.
using tool_shared::RawValue;
RawValue ReadRawValue(const char* section, const char* name);

// The configured program path when it is a text the library would launch (a REG_SZ value),
// else "".
std::string ConfiguredProgram();

// "REG_SZ", "REG_DWORD", ... or "type N".
using tool_shared::TypeName;

}  // namespace blctl
