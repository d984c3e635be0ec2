#include "time_text.h"

#include <process_times.h>

#include <windows.h>

#include <cstdio>

namespace run_cases {

std::string TimeText(unsigned long long time) {
  FILETIME file = tool_shared::FileTimeOf(time);
  SYSTEMTIME utc = {};
  FileTimeToSystemTime(&file, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth,
                utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return text;
}

}  // namespace run_cases
