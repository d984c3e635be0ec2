// The four settings a case may change: Core's "BrimletPath" and the three listener flags, each a
// type with its bytes or absent, in one of two views. The user's own values are saved and put
// back as the registry holds them (the wide calls: a text is its UTF-16 bytes, whatever its
// characters and length), so that they come back exactly as they were. A case's own settings
// (`text:`, `hex:`) and what a case expects are in the library's view, the ANSI calls, since they
// say what the library reads.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace run_cases {

struct StoredValue {
  bool present = false;
  DWORD type = REG_NONE;
  std::string bytes;

  static StoredValue Absent() { return {}; }
  static StoredValue Number(DWORD number);
  // A REG_SZ with its terminator, as a program stores a text.
  static StoredValue Text(const std::string& text);

  bool operator==(const StoredValue& other) const {
    return present == other.present && (!present || (type == other.type && bytes == other.bytes));
  }
  bool operator!=(const StoredValue& other) const { return !(*this == other); }
  // As a case file writes it: "none", "1" (a REG_DWORD of 4 bytes), "text:abc" (a REG_SZ),
  // "expand:abc" (a REG_EXPAND_SZ), or "hex:3:01,02,03" (any other).
  std::string Describe() const;
};

// A value under HKEY_CURRENT_USER\Software\Calvora\Tevra Revurez\<section>.
struct SettingName {
  const char* section;
  const char* name;
};

// The four, in the order of the saved file: BrimletPath, then Local, Modem, Network.
const std::vector<SettingName>& CaseSettings();
// The listener flag `listener` (0 Local, 1 Modem, 2 Network).
SettingName ListenerSetting(int listener);
SettingName PathSetting();

// In the library's view (the ANSI calls). The value as it stands now (absent also when the key
// does not exist). False, with `*error` the registry's status, when it cannot be read.
bool ReadStoredValue(const SettingName& setting, StoredValue* value, LONG* error);
// In the library's view: stores the value exactly (creating the key), or deletes it when absent.
// The registry's status.
LONG WriteStoredValue(const SettingName& setting, const StoredValue& value);

// The same as the registry holds the value (the wide calls): the user's own values, saved before a
// run and put back after it.
bool ReadHeldValue(const SettingName& setting, StoredValue* value, LONG* error);
LONG WriteHeldValue(const SettingName& setting, const StoredValue& value);

}  // namespace run_cases
