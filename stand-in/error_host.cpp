// Host stand-in for the calling thread's last error (win32_error.h).
#include "stand_in.h"

namespace {

// One per thread, as on Windows. The stand-in is the native test build's, never the DLL's, so a
// thread-local variable is free to use here.
thread_local DWORD t_lastError = 0;

}  // namespace

extern "C" DWORD WINAPI GetLastError(void) { return t_lastError; }

extern "C" void WINAPI SetLastError(DWORD error) { t_lastError = error; }

void platform_host::ResetLastError() { t_lastError = 0; }
