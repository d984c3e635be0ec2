// The per-user settings under HKCU\Software\Calvora\Tevra Revurez, read and written with the raw
// registry calls, for tests that check what another process stored. Windows only.
#pragma once

#include <windows.h>

#include <string>

// Deletes "Software\Calvora\Tevra Revurez" and everything below it; true when nothing is left.
bool DeleteRevurezSettings();

struct StoredValue {
  bool exists = false;
  DWORD type = REG_NONE;
  std::string bytes;  // the data as stored

  // The data as a 32-bit number when it is a 4-byte REG_DWORD.
  bool IsDword(DWORD* value) const;
};

StoredValue ReadRevurezValue(const std::string& section, const std::string& valueName);
bool WriteRevurezDword(const std::string& section, const std::string& valueName, DWORD value);
// Stored as given, with its terminating zero.
bool WriteRevurezString(const std::string& section, const std::string& valueName,
                        const std::string& text);
