// The kit reads its command line, the case file and the paths it is given as UTF-16 (the
// system's wide-character functions), so that a path holds whatever characters it may. What it
// passes on to ANSI programs (the library reads "BrimletPath" as ANSI text, the reference manager
// its environment) and what it prints is text of the ANSI code page: these convert between the
// two, and read ANSI text character by character for the reports that are written in UTF-8 (the
// JUnit file, the journal).
#pragma once

#include "ansi_characters.h"

#include <code_page_text.h>

#include <functional>
#include <string>

namespace run_cases {

std::wstring WideFromAnsi(const std::string& ansi);

// `wide` in the ANSI code page, exactly, or false (code_page_text.h).
using tool_shared::AnsiFromWide;

// `wide` for a message, by the tools' one rule for text shown in the ANSI code page
// (code_page_text.h's AnsiNameFromWide): each character the code page lacks becomes '?'. Its
// control characters stay: every message is printed through kit_output.h, which shows them as
// escapes.
inline std::string ShownAnsi(const std::wstring& wide) {
  return tool_shared::AnsiNameFromWide(wide);
}

// The system's ANSI code page as ForEachCharacter reads it.
const AnsiDecoder& SystemAnsiDecoder();

// ForEachCharacter (ansi_characters.h) in the system's ANSI code page.
void ForEachCharacter(const std::string& text,
                      const std::function<void(unsigned long code, bool isByte)>& character);

// Text between the system's wide characters and UTF-8 (the run record's and the lock's text).
std::string Utf8Of(const std::wstring& text);
std::wstring WideOf(const std::string& utf8);

}  // namespace run_cases
