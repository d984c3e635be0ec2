// The manager's listener flags in its per-user settings: values "Local", "Modem" and "Network",
// stored as REG_DWORD, under HKCU\Software\Calvora\Tevra Revurez\Brimlet Manager.
#pragma once

#include "behaviour.h"

#include <windows.h>

struct ListenerInfo {
  const char* valueName;
  DWORD defaultFlag;  // stands for the flag whenever it cannot be read
  WORD toggleId;      // the menu command that switches it over
};

const ListenerInfo& InfoOf(Listener listener);

// The stored flag as the library reads it: a REG_DWORD's 32-bit number, a short REG_SZ's decimal
// value ("0", " 7", "-1"), or the listener's default when the key or the value is missing or
// holds anything else.
DWORD ReadListenerFlag(Listener listener);

// Stores the flag as REG_DWORD, creating the key when needed; returns the registry's code.
LONG StoreListenerFlag(Listener listener, DWORD flag);

// The listener whose toggle command this is; false for any other identifier.
bool ListenerOfToggle(WORD id, Listener* listener);
