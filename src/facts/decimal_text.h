// The value of a number setting as the registry query delivered it: a REG_DWORD's bytes, or the
// decimal value of a text. The settings store reads number settings by these rules, and so does
// the reference manager, which stands for the manager that stores them.
#pragma once

#include <windows.h>

// The value of the decimal text in the first `length` bytes at `text`, as the standard library's
// atol reads it under the "C" locale: leading white space (bytes 0x09 to 0x0D and 0x20), one
// optional '+' or '-', then the decimal digits up to the first byte that is not one. No digits
// give 0. The text ends at its first zero byte or after `length` bytes, whichever comes first;
// no byte beyond is read, so the text need not be terminated.
//
// A value beyond the 32-bit range gives the nearest end of that range, 2147483647 or -2147483648,
// as strtol does; atol leaves that case undefined.
LONG DecimalValueOfText(const char* text, DWORD length);

// A number setting is read into a slot of 4 bytes first; a text too long for it is read again
// into one of 16, which holds 15 characters and a terminator.
constexpr DWORD kNumberSlotSize = 4;
constexpr DWORD kNumberTextSize = 16;

// A REG_DWORD value's number from the `count` bytes the query delivered, little-endian. A value
// stored with fewer than 4 bytes has its missing high bytes taken as 0, so no byte of the result
// comes from memory the query did not write.
inline DWORD NumberFromBytes(const BYTE* bytes, DWORD count) {
  DWORD number = 0;
  for (DWORD i = 0; i < count && i < kNumberSlotSize; ++i) {
    number |= static_cast<DWORD>(bytes[i]) << (8 * i);
  }
  return number;
}

// The decimal value of a text the query delivered: `count` bytes as it reported them, but no more
// than the `capacity` of the buffer they were read into.
inline DWORD NumberFromText(const char* text, DWORD count, DWORD capacity) {
  return static_cast<DWORD>(DecimalValueOfText(text, count < capacity ? count : capacity));
}
