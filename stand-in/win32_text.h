/*
 * Host stand-in: ANSI text services (character stepping, string resources, formatting, length).
 * Valid C, because the public header includes it in native builds.
 */
#ifndef BLAPI_STAND_IN_WIN32_TEXT_H
#define BLAPI_STAND_IN_WIN32_TEXT_H

#include "win32_types.h"

#define WINAPIV

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The next character of an ANSI text: one byte on, or two for a lead byte of the current code
 * page followed by a nonzero byte; at the terminating zero, the same address.
 */
LPSTR WINAPI CharNextA(LPCSTR text);

/*
 * Copies string resource `id` of `module`, cut to `size` - 1 bytes, with a terminating zero into
 * `buffer`, and returns the bytes copied. A missing string or module gives 0 and an empty text;
 * a `size` of 0 writes nothing and gives -1.
 */
int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

/*
 * printf-style formatting of %c, %s, %d, %i, %u, %x and %X (with an optional l) and %%, at most
 * 1023 bytes and a zero; returns the bytes stored. Other conversions print their letter and take
 * no argument.
 */
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);

/* Bytes before the terminating zero; 0 for a null text. */
int WINAPI lstrlenA(LPCSTR text);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_STAND_IN_WIN32_TEXT_H */
