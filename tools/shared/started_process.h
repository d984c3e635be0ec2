// A process a tool started (CreateProcess's PROCESS_INFORMATION): its process and thread handles,
// both closed at the end of the scope. Header-only.
#pragma once

#include <windows.h>

namespace tool_shared {

class StartedProcess {
 public:
  StartedProcess() = default;
  ~StartedProcess() { Close(); }
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  // Where CreateProcess writes what it started; anything held before is closed first.
  PROCESS_INFORMATION* Receive() {
    Close();
    return &information_;
  }

  HANDLE Process() const { return information_.hProcess; }
  HANDLE Thread() const { return information_.hThread; }
  DWORD Id() const { return information_.dwProcessId; }

  // Closes both handles now (the process itself runs on); nothing is held afterwards.
  void Close() {
    if (information_.hThread != nullptr) {
      CloseHandle(information_.hThread);
    }
    if (information_.hProcess != nullptr) {
      CloseHandle(information_.hProcess);
    }
    information_ = PROCESS_INFORMATION();
  }

 private:
  PROCESS_INFORMATION information_ = {};
};

}  // namespace tool_shared
