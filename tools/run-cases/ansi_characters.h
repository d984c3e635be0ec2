// Text of a code page read character by character, for the reports written in UTF-8 (the JUnit
// file, the journal), with the code page's rules passed in: the system's ANSI code page for the
// kit (SystemAnsiDecoder in ansi_text.h), a code page of a test's own on every build.
#pragma once

#include <untrusted_text.h>

#include <functional>
#include <string>

namespace run_cases {

// A code page as the walk reads it: whether a byte begins a double-byte character, and the UTF-16
// of one character's bytes (one, or a lead byte and its trail), empty when they are no character.
struct AnsiDecoder {
  tool_shared::LeadBytePredicate isLeadByte;
  std::wstring (*decode)(const char* bytes, int count);
};

// Calls `character(code, false)` with each character of `text` as its Unicode code point (a
// lead byte and its trail byte are one character), and `character(byte, true)` with each byte that
// is no character of the code page, or one outside the Basic Multilingual Plane.
void ForEachCharacter(const std::string& text, const AnsiDecoder& decoder,
                      const std::function<void(unsigned long code, bool isByte)>& character);

void AppendUtf8(unsigned long code, std::string* out);

}  // namespace run_cases
