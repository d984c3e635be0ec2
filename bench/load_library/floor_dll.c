/*
 * The floor of a DLL load: one export, an entry point that does nothing, no C runtime and no
 * imports at all. What loading and unloading it costs is what any DLL costs.
 */
#include <windows.h>

BOOL WINAPI FloorEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return TRUE;
}

DWORD WINAPI FloorGetValue(DWORD* value) {
  if (value == NULL) {
    return 1;
  }
  *value = 1;
  return 0;
}
