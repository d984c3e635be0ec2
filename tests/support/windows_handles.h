// The owner of the one Windows handle kind that only the Windows tests and benchmarks hold, a
// loaded module, as an alias of the project's one owner template (owned_handle.h), which
// has the other kinds. Windows only.
#pragma once

#include "owned_handle.h"

#include <windows.h>

// A module loaded with LoadLibraryA: one reference to it, given back with FreeLibrary.
struct LoadedModuleCloser {
  static HMODULE Invalid() { return nullptr; }
  static void Close(HMODULE module) { FreeLibrary(module); }
};
using LoadedModule = OwnedHandle<HMODULE, LoadedModuleCloser>;
