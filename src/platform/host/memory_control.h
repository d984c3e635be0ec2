// Test control of the host stand-in's global memory: failures on demand, and what is allocated.
// Native builds only; nothing in the library includes this.
#pragma once

#include <windows.h>

namespace platform_test {

enum class MemoryCall { GlobalAlloc, GlobalReAlloc, GlobalLock };

// Makes the `nth` call of that kind from now on fail (1 is the next call), once. A failing
// GlobalAlloc or GlobalReAlloc returns null and changes nothing; a failing GlobalLock returns null
// and counts no lock.
void FailNthCall(MemoryCall call, unsigned nth = 1);

// Makes every call of that kind fail from the `nth` on, until cancelled or ResetMemory.
void FailCallsFrom(MemoryCall call, unsigned nth = 1);

// Drops the planned failures of every kind; blocks and counts stay.
void CancelMemoryFailures();

// How often the call was made since the last ResetMemory, failed calls included.
unsigned MemoryCallCount(MemoryCall call);

// Blocks allocated and not yet freed.
unsigned LiveBlocks();

// The block's size and lock count; 0 for a handle not in use.
SIZE_T BlockSize(HGLOBAL memory);
unsigned BlockLockCount(HGLOBAL memory);

// Frees every block, clears the counts and the planned failures.
void ResetMemory();

}  // namespace platform_test
