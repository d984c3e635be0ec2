// The C library's formatting, as TextBuffer uses it (c_formatting.cpp).
#pragma once

#include <stdarg.h>
#include <stddef.h>

// vsnprintf: formats into `size` bytes at `out` and returns what the formatter returns.
int FormatBounded(char* out, size_t size, const char* format, va_list arguments);

// sprintf with "%c": `ch` followed by a zero (the empty text for a zero `ch`) into `out`.
void FormatCharacter(char (&out)[8], char ch);
