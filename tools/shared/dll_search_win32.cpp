#include "dll_search.h"

#include <windows.h>

namespace tool_shared {

bool RestrictDllSearch() {
  // Looked up rather than imported: the tools also run on systems that lack the call, where an
  // import would keep them from starting at all.
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
  if (found == nullptr) {
    return false;
  }
  // FARPROC to the call's own type: both are plain function pointers of the same size.
  SetDirectories setDirectories = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(found));
  return setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR) != 0;
}

}  // namespace tool_shared
