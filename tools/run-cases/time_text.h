// Moments as the kit keeps them: a FILETIME as one number (a process's creation time, the run's
// start, in the run record and the folders' marks), and the UTC text of one that the lock, the
// record and the messages show.
#pragma once

#include <windows.h>

#include <string>

namespace run_cases {

// A FILETIME as a number (100-nanosecond intervals since 1601).
unsigned long long TimeNumber(const FILETIME& time);

// "YYYY-MM-DD HH:MM:SS UTC".
std::string TimeText(unsigned long long time);

}  // namespace run_cases
