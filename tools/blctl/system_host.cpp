// blctl's own system calls on the native build, linked against the library's stand-in, which
// models only the calls the library makes: none of these is available here (see system.h).
#include "system.h"

#include <cstdio>
#include <cstdlib>

namespace blctl::sys {

bool Available() { return false; }

// The stand-in keeps the last error that the library's failing exports leave.
DWORD LastError() { return GetLastError(); }

std::string SystemMessage(DWORD) { return "message texts are not available on this build"; }

// The stand-in's text is plain bytes; they go out as they are.
std::string AnsiToUtf8(const std::string& ansi) { return ansi; }

SendResult BoundedSend(HWND, UINT, WPARAM, LPARAM, DWORD) { return {false, 0, 0}; }

bool StandardErrorIsConsole() { return false; }

LoadedLibrary LoadedBlapi() { return {false, "", ""}; }

ProgramFile ExamineProgram(const std::string&) { return {ProgramFile::kUnknown, 0, 0}; }

void ExitNow(int status) {
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace blctl::sys
