// The length estimate that FormatV reserves storage by before it formats.
#pragma once

#include <stdarg.h>

// The bytes that formatting `format` with `arguments` is expected to produce, without the
// terminating zero: literal bytes exactly, texts by their length (with width and precision), an
// integer or a pointer as at least 32 bytes, a floating-point value as at least 128. Reads its own
// copy of `arguments`. An estimate may fall short; the formatting itself stays bounded.
int EstimateFormattedLength(const char* format, va_list arguments);
