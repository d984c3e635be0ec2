// Test control of the whole host stand-in: the one way to make a call fail, the count of each
// call, and the one reset. Native builds only; nothing in the library includes this.
//
// The calls counted, and which of them can fail, are the list of call_list.h. Each stand-in entry
// point of a call on it asks the stand-in's one funnel first, which counts the call and, for a
// call that can fail (a FaultPoint), tells it whether to fail; a failing call changes nothing and
// writes none of its outputs, and then:
//   - GlobalAlloc, GlobalReAlloc and GlobalLock return null (a failing GlobalLock counts no lock);
//   - the registry calls return `error` as their status;
//   - CreateProcessA returns FALSE, whatever the scripted outcome (process_control.h), leaves
//     `error` in the thread's last error, as the real call leaves its reason there, and the
//     launch is recorded as not started;
//   - malloc (Malloc below) returns null.
// The memory calls and malloc, which report no reason of their own, do not use `error`.
//
//   Fail(FaultPoint::RegOpenKeyExA, 1, false, ERROR_ACCESS_DENIED);  // the next open only
//   Fail(FaultPoint::GlobalAlloc, 2, true);  // the allocation after next and every later one
//   Fail(FaultPoint::GlobalAlloc, 0);        // no failure of GlobalAlloc pending any more
//
// One failure at most is pending per point: Fail replaces the one pending there, and an `nth` of
// 0 drops it. Nothing done through a test control is counted or failed.
#pragma once

#include <windows.h>
#include "call_list.h"

#include <cstddef>

namespace platform_test {

// Makes the `nth` call at `point` from now on fail (1: the next one), and with `persistent` every
// later one too, until the next Fail at that point or Reset. An `nth` of 0 fails nothing.
void Fail(FaultPoint point, unsigned nth = 1, bool persistent = false,
          LONG error = ERROR_ACCESS_DENIED);

// How often the call was made since the last Reset, failed calls included.
unsigned CallCount(Call call);
unsigned CallCount(FaultPoint point);

// The C library's malloc, asked of the fault funnel as FaultPoint::malloc; the block is for
// free(). A test puts it where a program's allocation can be replaced, to count and fail it.
void* Malloc(std::size_t size);

// The whole stand-in as new: no windows, the clock at 0, an empty registry, no open handles, no
// global-memory blocks, launches failing, no string tables, code page 1252, nothing counted or
// logged, no failure pending, and the calling thread's last error 0.
void Reset();

}  // namespace platform_test
