// Test control of the host stand-in's windows and time: the windows it knows and its virtual
// clock; the calls made through it are counted with the rest (stand_in_control.h). Native builds
// only; nothing in the library includes this.
//
// A window exists from its appearance time up to, not including, its vanishing time, both on the
// virtual clock. FindWindowA only sees windows that exist at the current virtual time, and
// SendMessageA only reaches them. Sleep moves the clock forward instantly, so a window scheduled
// to vanish during a sleep is gone when the sleep returns, and was there until it began.
#pragma once

#include <windows.h>
#include "stand_in_control.h"

#include <functional>

namespace platform_test {

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Milliseconds on the virtual clock since the last Reset (stand_in_control.h).
DWORD Now();

// Creates a top-level window that exists from `appearAt` on the virtual clock (now, by default).
HWND CreateTopLevelWindow(const char* className, WindowProcedure procedure, const char* title = "");
HWND CreateTopLevelWindowAt(DWORD appearAt, const char* className, WindowProcedure procedure,
                            const char* title = "");

// Makes the window vanish now, or at `vanishAt` on the virtual clock. Stale handles are ignored.
// May be called from inside the window's own procedure.
void DestroyTopLevelWindow(HWND window);
void DestroyTopLevelWindowAt(HWND window, DWORD vanishAt);

// Whether the window exists at the current virtual time.
bool WindowExists(HWND window);

// Runs `action` once, inside the Nth FindWindowA from now (1 = the next), after that call has
// chosen its answer and before it returns it: the moment between a caller's look-up and what it
// does with the handle, where a manager may go away. The action runs without the stand-in's lock,
// so it may use the test control (DestroyTopLevelWindow, say). A later call replaces an action
// not yet run; Reset forgets it.
void RunInsideFindWindow(unsigned n, std::function<void()> action);

}  // namespace platform_test
