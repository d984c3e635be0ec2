// A failure the system gave a number to, as every tool words it: "system error N" in the line,
// and the system's own words for the number where a tool shows them.
#pragma once

#include <windows.h>

#include <string>

namespace tool_shared {

// "system error N".
std::string SystemErrorName(DWORD error);

// "(system error N)", or "(system error N, detail)" when a detail is given.
std::string SystemErrorNote(DWORD error, const std::string& detail = std::string());

// What failed, then its number: "what (system error N)".
std::string SystemError(const std::string& what, DWORD error);

// The system's text for an error number (FormatMessageA, inserts ignored) as it gives it, line
// ends included, in the ANSI code page; empty when the system has none. The native build has no
// message texts and says so.
std::string SystemWords(DWORD error);

}  // namespace tool_shared
