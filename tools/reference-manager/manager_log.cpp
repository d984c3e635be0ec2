#include "manager_log.h"

#include <code_page_text.h>
#include <file_writer.h>
#include <untrusted_text.h>

#include <cstdio>

namespace {

// How long a line waits for another copy's line to be written; then it is written all the same.
const DWORD kLineLockWaitMs = 2000;

// The name of the lock that every copy writing to one log takes around each line: the log's full
// path, case folded, hashed (FNV-1a, 64 bits), since an object's name may hold no backslash and
// the path may be longer than a name may be.
std::string LineLockName(const std::string& path) {
  char full[MAX_PATH * 2] = {};
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string text = length > 0 && length < sizeof full ? std::string(full, length) : path;
  unsigned long long hash = 14695981039346656037ull;
  for (char c : text) {
    unsigned char folded = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    hash = (hash ^ folded) * 1099511628211ull;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Local\\BrimletManagerReference.Log.%016llX", hash);
  return name;
}

}  // namespace

LONGLONG PerformanceCounterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

LONGLONG PerformanceFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

std::string Decimal(unsigned long long value) { return std::to_string(value); }

std::string LoggedText(const std::string& text) { return tool_shared::UntrustedText(text); }

std::string LoggedName(const std::string& text) {
  std::string shown = LoggedText(text);
  std::string logged;
  for (char c : shown) {
    logged += c == ' ' ? tool_shared::ByteEscape(' ') : std::string(1, c);
  }
  return logged;
}

void ManagerLog::Write(const char* event, const std::string& fields) const {
  Write(event, PerformanceCounterNow(), fields);
}

void ManagerLog::Write(const char* event, LONGLONG stamp, const std::string& fields) const {
  if (!IsOn()) {
    return;
  }
  std::string line = std::string(event) + " pid=" + Decimal(GetCurrentProcessId()) +
                     " qpc=" + Decimal(static_cast<unsigned long long>(stamp));
  if (!fields.empty()) {
    line += " " + fields;
  }
  line += "\n";
  // Opened for appending only, and shared, for each line, and written in one call under the log's
  // lock (a copy that was ended while holding it leaves it abandoned, which the next writer takes
  // as its own): every line then lands whole at the end of the file, also when several manager
  // processes share one log, and a test may read it at any time. The path, given as ANSI text in
  // the environment, is the same file in wide characters. A line that cannot be written is lost;
  // the manager carries on.
  tool_shared::AppendUnderLock(tool_shared::WideFromCodePage(CP_ACP, path_), LineLockName(path_),
                               kLineLockWaitMs, line);
}
