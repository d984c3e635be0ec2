/*
 * <windows.h> of the native test build: forwards to the project's stand-in, which declares
 * exactly the Win32 types, constants and calls the library uses. The build puts this folder on
 * the include path of native builds only; Windows builds get the system's own header.
 */
#ifndef BLAPI_STAND_IN_WINDOWS_H
#define BLAPI_STAND_IN_WINDOWS_H

#include "../win32_host.h"

#endif /* BLAPI_STAND_IN_WINDOWS_H */
