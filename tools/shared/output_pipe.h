// A pipe that carries a started program's output back to the tool: the write end inheritable, to
// be the child's standard output (and error), the read end the tool's alone. The tool reads once
// the child is started; ReadAll closes the tool's own write end first, so that the reads end when
// the child (and whatever inherited the end from it) has closed it. Both ends closed at the end
// of the scope. Header-only.
#pragma once

#include <owned_handle.h>
#include <windows.h>

namespace tool_shared {

class OutputPipe {
 public:
  // False, with the system's error in GetLastError(), when the pipe cannot be made.
  bool Open() {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
      return false;
    }
    reader_ = KernelHandle(readEnd);
    writer_ = KernelHandle(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    return true;
  }

  // The end a child's STARTUPINFO names as its standard output or error.
  HANDLE WriteEnd() const { return writer_.Get(); }

  // Every byte written into the pipe until its last write end closes, chunk by chunk to
  // `take(const char* bytes, DWORD count)`.
  template <typename Take>
  void ReadAll(Take take) {
    writer_.Close();
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(reader_.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
      take(chunk, got);
    }
  }

 private:
  KernelHandle reader_;
  KernelHandle writer_;
};

}  // namespace tool_shared
