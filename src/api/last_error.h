// How an export leaves the system's reason for a failure in the thread's last error: once, with
// SetLastError, just before it returns. The library keeps no state of its own for it; the reason
// travels up from where the failing call returned, beside the result.
#pragma once

#include <windows.h>

// Returns `result` after setting the thread's last error to `reason`.
inline DWORD FailWith(DWORD result, DWORD reason) {
  SetLastError(reason);
  return result;
}

// The argument codes (a null output pointer, a type, a state or an action out of range).
inline DWORD BadArgument(DWORD result) { return FailWith(result, ERROR_INVALID_PARAMETER); }
