// The manager's per-user settings, as the library, blctl, the case runner, the tests and the
// benchmarks name them: the two sections below the settings store's base key (settings_key.h),
// the value names, the defaults and the limits, and the listeners' rows. Plain constants (no code
// runs to set them up), usable from any C++ translation unit.
#pragma once

#include "blapi.h"
#include "settings_key.h"

namespace manager_settings {

// Section "Core": the manager's program path, a REG_SZ text read with the empty text as its
// default. A path must fit into kPathBufferSize bytes with its terminating zero, so a stored
// text of kPathBufferSize bytes or more is refused.
constexpr char kCoreSection[] = "Core";
constexpr char kPathValue[] = "BrimletPath";
constexpr char kPathDefault[] = "";
constexpr int kPathBufferSize = 512;

// Section "Brimlet Manager": the listener flags, REG_DWORD numbers, 0 off and 1 on, one row per
// connection type, indexed by it (CONN_LOCAL 0, CONN_MODEM 1, CONN_NETWORK 2).
constexpr char kListenerSection[] = "Brimlet Manager";

// A listener: its name as blctl spells it, its flag's value name, the state the flag counts as
// when it cannot be read, and the menu command that makes a running manager switch it over. Plain
// data: the library switches a listener with ManagerLink::SetListener and the row, and the
// programs that reach the library only through BLAPI.dll (blctl, the DLL's tests) read the same
// rows without anything of ManagerLink's.
// The texts are held in the row, not pointed to, and the command in the 16 bits a menu command
// has, so that the DLL's data stays as small as it was (and needs no relocation for them).
struct ListenerRow {
  char name[8];
  char valueName[8];
  DWORD defaultState;
  WORD toggleCommand;
};

// Constant-initialised: no code runs to set it up.
inline constexpr ListenerRow kListenerRows[] = {
    {"local", "Local", 1, IDM_TOGGLE_LOCAL},
    {"modem", "Modem", 0, IDM_TOGGLE_MODEM},
    {"network", "Network", 0, IDM_TOGGLE_NETWORK},
};
constexpr int kListenerCount = sizeof kListenerRows / sizeof kListenerRows[0];
static_assert(CONN_LOCAL == 0 && CONN_MODEM == 1 && CONN_NETWORK == 2 && kListenerCount == 3,
              "one row per connection type, indexed by it");

}  // namespace manager_settings
