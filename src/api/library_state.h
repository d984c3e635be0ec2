// Process-wide state of the library, written only while the loader attaches or detaches it.
#pragma once

#include <windows.h>

#include <stddef.h>

class ManagerLink;

// The library's entry point, called by the loader; defined in dll_main.cpp.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// A process attach: the first one creates the ManagerLink and records the module handle.
void RecordProcessAttach(HINSTANCE module);

// A process detach: the one that matches the first attach destroys the ManagerLink.
void RecordProcessDetach();

// The library's own module handle, recorded at the first process attach; null before it.
HINSTANCE LibraryModule();

// The process's ManagerLink while the library is attached, else null (also when its allocation
// failed at attach).
ManagerLink* LibraryManagerLink();

// Process attaches not yet matched by a detach.
LONG LibraryAttachCount();

// Allocates `size` bytes for the ManagerLink: null, or a block that the C library's free releases.
using LinkAllocator = void* (*)(size_t size);

// Puts `replacement` in the place of the allocator the first attach uses (the C library's malloc
// unless replaced) and returns the one it replaces. For tests of a failed allocation.
LinkAllocator ReplaceLinkAllocator(LinkAllocator replacement);

// The link the exports work through. ManagerLink holds no state, so when the process-wide object
// could not be allocated the exports use an equivalent static one and behave the same.
const ManagerLink& Link();
