// Moments as the kit shows them: the UTC text of a FILETIME kept as one number (tools/shared's
// process_times.h: a process's creation time, the run's start, in the run record and the
// folders' marks) that the lock, the record and the messages show.
#pragma once

#include <string>

namespace run_cases {

// "YYYY-MM-DD HH:MM:SS UTC".
std::string TimeText(unsigned long long time);

}  // namespace run_cases
