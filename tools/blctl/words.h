// The small helpers every part of blctl uses, each written once: words compared, numbers read
// from the command line and written as hexadecimal, and the texts that name a process.
#pragma once

#include <windows.h>

#include <string>

namespace blctl {

// Whether the word is the name, exactly.
bool Is(const char* word, const char* name);

// A 32-bit value as blctl prints it: 0x and eight hexadecimal digits, upper case.
std::string Hex(DWORD value);

// A decimal or 0x-prefixed hexadecimal number up to `limit`, all of the text: no sign, no blank,
// no octal ("010" is ten).
bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value);

// A 32-bit value as ParseNumber reads it.
bool ParseValue(const char* text, DWORD* value);

// "pid N", as lines name a process.
std::string PidText(DWORD processId);

// The command that ends a process, "taskkill /PID N" (with " /F" it forces the end).
std::string EndCommand(DWORD processId);

}  // namespace blctl
