#include "dll_search.h"

namespace tool_shared {

// The native build loads no DLL by name.
bool RestrictDllSearch() { return false; }

}  // namespace tool_shared
