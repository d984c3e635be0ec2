/* Host stand-in: windows, messages, the library entry point's reasons, and time. */
#ifndef BLAPI_STAND_IN_WIN32_WINDOWS_H
#define BLAPI_STAND_IN_WIN32_WINDOWS_H

#include "win32_types.h"

#define WM_NULL 0x0000
#define WM_COMMAND 0x0111

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#ifdef __cplusplus
extern "C" {
#endif

/* The top-level window of the class (case-insensitive) and, unless null, the exact title. */
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);

/* Calls the window's procedure and returns its result; 0 when the window does not exist. */
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* Advances the virtual clock by the given milliseconds and returns at once. */
void WINAPI Sleep(DWORD milliseconds);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_STAND_IN_WIN32_WINDOWS_H */
