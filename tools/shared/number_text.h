// Numbers as the tools write and read them: a 32-bit value as hexadecimal, and a number read from
// a command line, a case file or a launch switch.
#pragma once

#include <windows.h>

#include <string>

namespace tool_shared {

// A 32-bit value as the tools print it: 0x and eight hexadecimal digits, upper case.
std::string Hex(DWORD value);

// Bytes as pairs of lower-case hexadecimal digits, `separator` between the pairs.
std::string HexBytes(const std::string& bytes, const char* separator = "");

// The value of one hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char c);

// A decimal or 0x-prefixed hexadecimal number up to `limit`, all of the text: no sign, no blank,
// no octal ("010" is ten). Leading zeros are allowed in any number; only the value is bounded.
bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value);

// A 32-bit value as ParseNumber reads it. A text holding a zero byte is refused.
bool ParseNumber(const std::string& text, DWORD* value);

}  // namespace tool_shared
