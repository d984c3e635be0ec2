/*
 * The one header through which the library reaches the Win32 API. On Windows it is <windows.h>;
 * on other hosts it is the project's stand-in, which declares exactly the types, constants and
 * calls the library uses, with the documented Win32 behaviour, so that the library's sources build
 * and run unchanged in native tests.
 */
#ifndef BLAPI_PLATFORM_WIN32_API_H
#define BLAPI_PLATFORM_WIN32_API_H

#ifdef _WIN32
#include <windows.h>
#else
#include "host/win32_host.h"
#endif

#endif /* BLAPI_PLATFORM_WIN32_API_H */
