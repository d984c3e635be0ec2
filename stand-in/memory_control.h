// Test control of the host stand-in's global memory: what is allocated. Failures are asked for
// through stand_in_control.h. Native builds only; nothing in the library includes this.
#pragma once

#include <windows.h>
#include "stand_in_control.h"

namespace platform_test {

// Blocks allocated and not yet freed.
unsigned LiveBlocks();

// The block's size and lock count; 0 for a handle not in use.
SIZE_T BlockSize(HGLOBAL memory);
unsigned BlockLockCount(HGLOBAL memory);

}  // namespace platform_test
