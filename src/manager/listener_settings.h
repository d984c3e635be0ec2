// The manager's listener flags: one number setting per connection type in the section
// "Brimlet Manager", with the state it counts as when it cannot be read, and the menu command
// that makes a running manager switch that listener over. The names and defaults come from
// manager_settings.h.
#pragma once

#include <windows.h>

struct ListenerSetting {
  const char* valueName;
  DWORD defaultState;
  WPARAM toggleCommand;
};

// The row of a connection type (CONN_LOCAL, CONN_MODEM, CONN_NETWORK), or null for any other.
const ListenerSetting* ListenerSettingOf(DWORD type);
