// The manager's listener flags in its per-user settings: REG_DWORD values "Local", "Modem" and
// "Network" under HKCU\Software\Calvora\Tevra Revurez\Brimlet Manager.
#pragma once

#include "behaviour.h"

#include <windows.h>

struct ListenerInfo {
  const char* valueName;
  DWORD defaultFlag;  // stands for the flag whenever it cannot be read
  WORD toggleId;      // the menu command that switches it over
};

const ListenerInfo& InfoOf(Listener listener);

// The stored flag as the 32-bit number it is, or the listener's default when the key or the value
// is missing or the value is not a 4-byte REG_DWORD.
DWORD ReadListenerFlag(Listener listener);

// Stores the flag as REG_DWORD, creating the key when needed; returns the registry's code.
LONG StoreListenerFlag(Listener listener, DWORD flag);

// The listener whose toggle command this is; false for any other identifier.
bool ListenerOfToggle(WORD id, Listener* listener);
