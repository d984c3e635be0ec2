// The command line as UTF-16 words, as every tool reads it: the C run-time's argv would carry each
// path in the ANSI code page, with '?' for what it lacks. On the Windows build only
// (command_line_win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace tool_shared {

// The program's command line split into words as CommandLineToArgvW splits it, the program's own
// name first; empty when the system cannot split it.
std::vector<std::wstring> CommandLineWords();

}  // namespace tool_shared
