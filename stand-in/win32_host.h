/*
 * Host stand-in for the Win32 declarations the library uses, one header per area. Types keep
 * their Win32 widths. Valid C, because the public header includes it in native builds.
 */
#ifndef BLAPI_STAND_IN_WIN32_HOST_H
#define BLAPI_STAND_IN_WIN32_HOST_H

#include "win32_types.h"
#include "win32_error.h"
#include "win32_windows.h"
#include "win32_process.h"
#include "win32_registry.h"
#include "win32_memory.h"
#include "win32_text.h"

#endif /* BLAPI_STAND_IN_WIN32_HOST_H */
