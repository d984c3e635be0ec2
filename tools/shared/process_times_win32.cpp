#include "process_times.h"

namespace tool_shared {

unsigned long long FileTimeNumber(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(unsigned long long ticks) {
  return {static_cast<DWORD>(ticks & 0xFFFFFFFFull), static_cast<DWORD>(ticks >> 32)};
}

unsigned long long CreationTime(HANDLE process) {
  FILETIME created = {};
  FILETIME unused[3];
  if (!GetProcessTimes(process, &created, &unused[0], &unused[1], &unused[2])) {
    return 0;
  }
  return FileTimeNumber(created);
}

}  // namespace tool_shared
