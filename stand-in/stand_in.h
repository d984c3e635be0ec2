// What the areas of the host stand-in share among themselves: the fault funnel that every
// fallible entry point asks, and each area's part of the one Reset. Not a test control.
#pragma once

#include "stand_in_control.h"

namespace platform_host {

// Counts one call and tells whether it is to fail, which only a call that can fail ever is; when
// it is, `*error` (unless null) is the error the test asked for. Takes its own lock, never an
// area's, so an area may ask while holding its own.
bool CallFails(platform_test::Call call, LONG* error = nullptr);
// Counts one call of a call that cannot fail.
void CountCall(platform_test::Call call);

// Each area back to its starting state; Reset calls them all.
void ResetFaults();
void ResetWindows();
void ResetRegistry();
void ResetProcesses();
void ResetMemory();
void ResetText();
// The calling thread's last error back to 0; another thread's is its own.
void ResetLastError();

}  // namespace platform_host
