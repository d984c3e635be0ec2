/*
 * Host stand-in: the Win32 types and common constants that every area of the stand-in uses. Types
 * keep their Win32 widths: DWORD and LONG are 32 bits, the message parameters and the result are
 * pointer-sized. Valid C, because the public header includes it in native builds.
 */
#ifndef BLAPI_STAND_IN_WIN32_TYPES_H
#define BLAPI_STAND_IN_WIN32_TYPES_H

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

typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef unsigned short WORD;
typedef void* HANDLE;
/* What a failed file or snapshot creation gives; the owner template's file closer names it. */
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

/* Passed as null by the library wherever a call takes one (registry keys, later processes). */
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define TRUE 1
#define FALSE 0

#endif /* BLAPI_STAND_IN_WIN32_TYPES_H */
