// The decimal value of a number setting stored as text.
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
