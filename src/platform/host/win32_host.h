/*
 * Host stand-in for the Win32 declarations the library uses. Types keep their Win32 widths: DWORD
 * and LONG are 32 bits, the message parameters and the result are pointer-sized. Valid C, because
 * the public header includes it in native builds.
 */
#ifndef BLAPI_PLATFORM_HOST_WIN32_HOST_H
#define BLAPI_PLATFORM_HOST_WIN32_HOST_H

#include <stdint.h>

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;

typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define TRUE 1
#define FALSE 0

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

#endif /* BLAPI_PLATFORM_HOST_WIN32_HOST_H */
