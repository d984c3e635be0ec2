// Text of the system's ANSI code page (what a program prints, what the manager logs) read
// character by character, for the reports that are written in UTF-8 (the JUnit file, the
// journal).
#pragma once

#include <functional>
#include <string>

namespace run_cases {

// Calls `character(code, false)` with each character of `text` as its Unicode code point (a
// lead byte and its trail byte are one character), and `character(byte, true)` with each byte that
// is no character of the code page, or one outside the Basic Multilingual Plane.
void ForEachCharacter(const std::string& text,
                      const std::function<void(unsigned long code, bool isByte)>& character);

void AppendUtf8(unsigned long code, std::string* out);

}  // namespace run_cases
