// The library's entry point.
#include "api/library_state.h"

// The loader serialises attach and detach calls, so the process-wide state needs no lock.
// Every reason reports success: a failed ManagerLink allocation does not stop the library.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      RecordProcessAttach(module);
      break;
    case DLL_PROCESS_DETACH:
      RecordProcessDetach();
      break;
    default:  // thread attach and detach: nothing to do
      break;
  }
  return TRUE;
}
