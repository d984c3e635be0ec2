#include "time_text.h"

#include <cstdio>

namespace run_cases {

unsigned long long TimeNumber(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::string TimeText(unsigned long long time) {
  FILETIME file = {static_cast<DWORD>(time & 0xFFFFFFFFull), static_cast<DWORD>(time >> 32)};
  SYSTEMTIME utc = {};
  FileTimeToSystemTime(&file, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth,
                utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return text;
}

}  // namespace run_cases
