// The manager's per-user settings, as the library, blctl, the tests and the benchmarks name them:
// the two sections below the settings store's base key (settings/settings_key.h), the value
// names, the defaults and the limits. Plain constants (no code runs to set them up), usable from
// any C++ translation unit.
#pragma once

#include "settings/settings_key.h"

namespace manager_settings {

// The store's base key under the names blctl still uses for it; the store's own names are
// kSettingsBaseKey and kSettingsBaseKeyForUsers.
inline constexpr const auto& kBaseKey = kSettingsBaseKey;
inline constexpr const auto& kBaseKeyForUsers = kSettingsBaseKeyForUsers;

// Section "Core": the manager's program path, a REG_SZ text read with the empty text as its
// default. A path must fit into kPathBufferSize bytes with its terminating zero, so a stored
// text of kPathBufferSize bytes or more is refused.
constexpr char kCoreSection[] = "Core";
constexpr char kPathValue[] = "BrimletPath";
constexpr char kPathDefault[] = "";
constexpr int kPathBufferSize = 512;

// Section "Brimlet Manager": the listener flags, REG_DWORD numbers, 0 off and 1 on, indexed by
// connection type (CONN_LOCAL 0, CONN_MODEM 1, CONN_NETWORK 2). The default stands for a flag
// that cannot be read.
constexpr char kListenerSection[] = "Brimlet Manager";
struct ListenerName {
  const char* valueName;
  unsigned long defaultState;
};
constexpr ListenerName kListenerNames[] = {
    {"Local", 1},    // CONN_LOCAL
    {"Modem", 0},    // CONN_MODEM
    {"Network", 0},  // CONN_NETWORK
};
constexpr int kListenerCount = sizeof kListenerNames / sizeof kListenerNames[0];

}  // namespace manager_settings
