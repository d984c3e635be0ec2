// The small helpers every part of blctl uses, each written once: words compared, numbers read
// from the command line and written as hexadecimal (tools/shared, as the other tools have them),
// text blctl did not write as it is printed, and the texts that name a process.
#pragma once

#include <windows.h>

#include <number_text.h>

#include <cstddef>
#include <string>
#include <vector>

namespace blctl {

// Whether the word is the name, exactly.
bool Is(const char* word, const char* name);

// 0x and eight hexadecimal digits; a number of the command line (number_text.h).
using tool_shared::Hex;
using tool_shared::ParseNumber;

// A 32-bit value as ParseNumber reads it.
inline bool ParseValue(const char* text, DWORD* value) {
  return tool_shared::ParseNumber(text, value);
}

// Text that blctl did not write (a stored value, a path, a program, a system message) as every
// line of text shows it: through tools/shared's one printer (untrusted_text.h), so that it never
// begins or ends a line nor sends a terminal sequence. JSON keeps its own escaping.
std::string Shown(const std::string& text);
// The same between double quotes.
std::string QuotedShown(const std::string& text);

// A paragraph of help built from tables, filled to lines of at most `width` characters: each
// line takes the words that fit, greedily; a line break in `text` stays one. No line end after
// the last line.
std::string Filled(const std::string& text, std::size_t width);

// "a, b and c": the items as a sentence lists them.
std::string ListText(const std::vector<std::string>& items);

// "pid N", as lines name a process.
std::string PidText(DWORD processId);

// The command that ends a process, "taskkill /PID N" (with " /F" it forces the end).
std::string EndCommand(DWORD processId);

}  // namespace blctl
