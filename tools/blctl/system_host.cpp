// blctl's own system calls on the native build, linked against the library's stand-in, which
// models only the calls the library makes: none of these is available here (see system.h).
#include "system.h"
#include "system_host_control.h"

#include <cstdio>
#include <cstdlib>

namespace blctl::sys {

bool Available() { return false; }

// The stand-in keeps the last error that the library's failing exports leave.
DWORD LastError() { return GetLastError(); }

// The stand-in's text is plain bytes; they go out as they are.
std::string AnsiToUtf8(const std::string& ansi) { return ansi; }

SendResult BoundedSend(HWND, UINT, WPARAM, LPARAM, DWORD) { return {false, 0, 0, 0}; }

bool WindowHung(HWND) { return false; }

bool StandardErrorIsConsole() { return false; }

LoadedLibrary LoadedBlapi() { return {false, "", "", ""}; }

ProgramFile ExamineProgram(const std::string&) { return {ProgramFile::kUnknown, 0, 0}; }
ProgramFile ExamineProgram(const std::wstring&) { return {ProgramFile::kUnknown, 0, 0}; }

void ExitNow(int status) {
  std::fflush(stderr);
  std::_Exit(status);
}

// --- doctor: what this process can see of the desktop, and the texts its hints carry ---------
// The answers a test chose (system_host_control.h); by default none can be asked.

namespace {

host_control::DesktopAnswers g_desktop;

}  // namespace

namespace host_control {

void SetDesktopAnswers(const DesktopAnswers& answers) { g_desktop = answers; }
void ResetDesktopAnswers() { g_desktop = DesktopAnswers(); }

}  // namespace host_control

SessionAnswer CurrentSession() { return g_desktop.session; }
StationAnswer WindowStation() { return g_desktop.station; }
TrialWindowAnswer TryHiddenWindow() { return g_desktop.window; }
bool UnderWine() { return g_desktop.wine; }

// The native build has no environment of the system's; the text stays as stored.
std::optional<std::string> ExpandedText(const std::string& text) { return text; }

}  // namespace blctl::sys
