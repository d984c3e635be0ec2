// The C library's formatting, alone in a source file that includes nothing but C headers.
//
// On Windows the library is built with __USE_MINGW_ANSI_STDIO=0 so that vsnprintf and snprintf
// are msvcrt's formatter and the DLL carries no formatter of its own. The MinGW C++ library's
// configuration turns that setting back on for everything included after it, and <windows.h>
// includes it, so the calls live here, where <stdio.h> is the first and only header that
// declares them. This file must not include a C++ library or Windows header.
#include <stdio.h>

#include "text/c_formatting.h"

int FormatBounded(char* out, size_t size, const char* format, va_list arguments) {
  return vsnprintf(out, size, format, arguments);
}

void FormatCharacter(char (&out)[8], char ch) {
  snprintf(out, sizeof out, "%c", static_cast<unsigned char>(ch));
}
