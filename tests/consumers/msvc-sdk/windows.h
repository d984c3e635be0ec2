/* The least of <windows.h> that blapi.h uses, for a client compiled for the MSVC target without
 * the Windows SDK: the 32-bit DWORD (unsigned long is 32 bits wide on Windows, in 64-bit programs
 * too) and WINAPI, the exports' calling convention (stdcall on 32-bit x86; the one convention of
 * x86-64 there, where the compiler accepts and ignores the keyword as the SDK's header relies
 * on). Nothing else: a name blapi.h took from the SDK beyond these fails this client's build. */
#ifndef BLAPI_CONSUMER_MINIMAL_WINDOWS_H
#define BLAPI_CONSUMER_MINIMAL_WINDOWS_H

typedef unsigned long DWORD;
#define WINAPI __stdcall

#endif
