// The system calls that only blctl makes, none of which the library makes or its stand-in
// models: message texts, code page conversion, the bounded probe, console detection, the loaded
// DLL and its version resource, and the program file (the manager's windows and processes are in
// tools/manager-processes, shared with the case runner). The Windows build implements them in
// system_win32.cpp; the native build, linked against the library's stand-in, in system_host.cpp,
// where each answers that it is not available.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace blctl::sys {

// False on the native build: the calls below then find nothing and say so.
bool Available();

// The thread's last error, read at once after a library call returns.
DWORD LastError();

// Text in the process's ANSI code page, converted to UTF-8 (every byte kept as some character:
// a byte the code page cannot map becomes the replacement character).
std::string AnsiToUtf8(const std::string& ansi);

// A send with a time limit that gives up at once on a window the system already counts as hung
// (SendMessageTimeoutA with SMTO_ABORTIFHUNG).
struct SendResult {
  bool answered;
  DWORD reply;         // the low 32 bits of the result, when answered
  DWORD error;         // GetLastError when not answered (ERROR_TIMEOUT, say; 0 for a hung window)
  DWORD milliseconds;  // how long the send took, as measured (0 on the native build)
};
SendResult BoundedSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       DWORD timeoutMilliseconds);

// Whether the system counts the window as hung: its thread has taken no message for about 5 s
// (IsHungAppWindow). Asking sends nothing and never waits. False on the native build.
bool WindowHung(HWND window);

// Whether standard error is a console (GetConsoleMode succeeds on it).
bool StandardErrorIsConsole();

// The BLAPI.dll that this process loaded: its full path and the file version of its version
// resource ("1.1.0.0"), both read by the wide calls; found false when there is no such module
// (the native build links the library in).
struct LoadedLibrary {
  bool found;
  std::string path;         // in the ANSI code page, '?' for a character it lacks (no look-alike)
  std::string fileVersion;  // empty when it has no version resource
  std::string pathUtf8;     // the path as the system holds it, for JSON
};
LoadedLibrary LoadedBlapi();

// What lies at a path, as far as starting it as a program goes.
struct ProgramFile {
  enum Kind { kMissing, kFolder, kNotProgram, kProgram, kUnknown } kind;
  int bits;     // 32 or 64 for a Windows program; 0 otherwise
  DWORD error;  // the system's error when it could not be examined (kMissing, kUnknown)
};
ProgramFile ExamineProgram(const std::string& path);  // a path in the ANSI code page
ProgramFile ExamineProgram(const std::wstring& path);

// Ends this process at once with `status`, whatever its other threads are doing (a send that
// never returns included).
[[noreturn]] void ExitNow(int status);

// --- doctor: what this process can see of the desktop, and the texts its hints carry ---------
// On the native build each answers what a test chose (system_host_control.h), and by default
// that it cannot be asked.

// The session this process runs in (ProcessIdToSessionId); known false, with the system's
// error, when it cannot be read.
struct SessionAnswer {
  bool known;
  DWORD session;
  DWORD error;
};
SessionAnswer CurrentSession();

// The name of this process's window station (GetUserObjectInformationA, UOI_NAME).
struct StationAnswer {
  bool known;
  std::string name;
  DWORD error;
};
StationAnswer WindowStation();

// Whether a hidden top-level window of a class of blctl's own can be created (it is destroyed at
// once); asked false on the native build, which has no windows of its own.
struct TrialWindowAnswer {
  bool asked;
  bool created;
  DWORD error;  // GetLastError after a failed creation; 0 when the system left none
};
TrialWindowAnswer TryHiddenWindow();

// Whether this process runs under Wine (ntdll exports wine_get_version).
bool UnderWine();

// The text with its %VARIABLE%s expanded as this process's environment has them
// (ExpandEnvironmentStringsA); nothing when the system cannot expand it whole (the text or its
// expansion longer than the kLongestExpansion characters it expands).
constexpr size_t kLongestExpansion = 32766;
std::optional<std::string> ExpandedText(const std::string& text);

}  // namespace blctl::sys
