#include "manager_log.h"

#include <cstdio>

namespace {

// Closes the file at the end of the scope.
class OwnedFile {
 public:
  explicit OwnedFile(HANDLE handle) : handle_(handle) {}
  ~OwnedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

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

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

std::string Decimal(unsigned long long value) { return std::to_string(value); }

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
  // Opened for appending only, and shared, for each line: every write then lands at the end of
  // the file, also when several manager processes share one log, and a test may read it at any
  // time. A line that cannot be written is lost; the manager carries on.
  OwnedFile file(CreateFileA(path_.c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
