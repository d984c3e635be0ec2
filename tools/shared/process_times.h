// When a process was created, as the tools read it: the case runner records it beside each
// process it starts (a process id is reused once its process has gone), and blctl shows how long
// a manager has run. On the Windows build only (process_times_win32.cpp): the native build's
// stand-in has no process times.
#pragma once

#include <windows.h>

namespace tool_shared {

// A FILETIME as one number of 100-nanosecond ticks, and back.
unsigned long long FileTimeNumber(const FILETIME& time);
FILETIME FileTimeOf(unsigned long long ticks);

// When `process` (a handle with limited query access) was created, a FILETIME as a number; 0 when
// the system does not tell, GetLastError then saying why.
unsigned long long CreationTime(HANDLE process);

}  // namespace tool_shared
