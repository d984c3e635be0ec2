// Host stand-in for the Win32 window and timing calls, with the test control of windows_control.h.
#include "stand_in.h"
#include "windows_control.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Simulates top-level windows on a virtual clock, with one mutex guarding the window list, the
// clock and a pending look-up action. No timer runs: Sleep just adds to the clock, and each
// look-up or message compares the window's two times with it. Test code, meaning window procedures
// and the look-up action, is copied or moved out under the lock and called after its release,
// because it may call back in and the mutex is not recursive. Handles are list positions, so they
// hold until ResetWindows empties the list.
constexpr DWORD kNever = std::numeric_limits<DWORD>::max();

struct Window {
  std::string className;
  std::string title;
  platform_test::WindowProcedure procedure;
  DWORD appearAt;
  DWORD vanishAt;
};

struct State {
  std::mutex mutex;
  std::vector<Window> windows;  // a handle is its index plus one; entries are never erased
  DWORD now = 0;
  unsigned findWindowsUntilAction = 0;  // 0: no action pending
  std::function<void()> findWindowAction;
};

State& Host() {
  static State state;
  return state;
}

// The added one keeps the first window's handle from being null, which means "not found".
HWND HandleOf(std::size_t index) { return reinterpret_cast<HWND>(index + 1); }

// The window behind a handle, or null for a handle this stand-in never gave out.
Window* Lookup(State& state, HWND handle) {
  // Vanished windows are found too, so callers that care must also ask ExistsAt. The pointer is
  // good only under the lock, since adding a window can move the list's entries.
  auto slot = reinterpret_cast<std::uintptr_t>(handle);
  if (slot == 0 || slot > state.windows.size()) {
    return nullptr;
  }
  return &state.windows[slot - 1];
}

bool ExistsAt(const Window& window, DWORD now) {
  // With times 100 and 250 the window exists at 100 and 249 but not at 250. A vanishing time at or
  // before the appearance time means it never exists.
  return window.appearAt <= now && now < window.vanishAt;
}

// Window class names compare without regard to case, as on Windows.
bool SameClassName(const std::string& a, const char* b) {
  // Folds A to Z alone; other bytes must match exactly.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  std::size_t length = std::strlen(b);
  if (a.size() != length) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

HWND FindExistingWindow(const State& state, LPCSTR className, LPCSTR windowName) {
  // Goes in creation order, so the oldest of several matching windows wins. A null class name or
  // title matches any window.
  for (std::size_t i = 0; i < state.windows.size(); ++i) {
    const Window& window = state.windows[i];
    if (!ExistsAt(window, state.now)) {
      continue;
    }
    if (className != nullptr && !SameClassName(window.className, className)) {
      continue;
    }
    if (windowName != nullptr && window.title != windowName) {
      continue;
    }
    return HandleOf(i);
  }
  return nullptr;
}

// The action that is due at this FindWindowA, if any; called under the lock.
std::function<void()> TakeDueFindWindowAction(State& state) {
  std::function<void()> due;
  // Testing for 0 first keeps the unsigned count from wrapping. With a count of 2, the first
  // look-up leaves 1 and the second reaches 0 and takes the action; the swap empties the stored
  // one, so it runs once.
  if (state.findWindowsUntilAction != 0 && --state.findWindowsUntilAction == 0) {
    due.swap(state.findWindowAction);
  }
  return due;
}

}  // namespace

extern "C" HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  platform_host::CountCall(platform_test::Call::FindWindowA);
  State& state = Host();
  HWND found = nullptr;
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    found = FindExistingWindow(state, className, windowName);
    action = TakeDueFindWindowAction(state);
  }
  if (action) {
    // The action has already been taken out of the state, so a FindWindowA made inside it does not
    // run it again.
    action();
  }
  return found;
}

extern "C" LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  platform_host::CountCall(platform_test::Call::SendMessageA);
  State& state = Host();
  platform_test::WindowProcedure procedure;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Lookup(state, handle);
    if (window == nullptr || !ExistsAt(*window, state.now)) {
      return 0;
    }
    // The copy stays callable even if the procedure adds windows or resets the list. Changes a
    // procedure makes to values it captured by copy are lost after the call, so lasting state
    // belongs behind a reference or pointer.
    procedure = window->procedure;
  }
  // Called without the lock, so that the procedure may use the stand-in itself.
  return procedure(handle, message, wParam, lParam);
}

extern "C" void WINAPI Sleep(DWORD milliseconds) {
  platform_host::CountCall(platform_test::Call::Sleep);
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.now += milliseconds;
}

namespace platform_test {

DWORD Now() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.now;
}

HWND CreateTopLevelWindowAt(DWORD appearAt, const char* className, WindowProcedure procedure,
                            const char* title) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The class name and title are copied into strings and must not be null. With kNever, the
  // largest DWORD, as its vanishing time, the window stays until a test sets another.
  state.windows.push_back({className, title, std::move(procedure), appearAt, kNever});
  return HandleOf(state.windows.size() - 1);
}

HWND CreateTopLevelWindow(const char* className, WindowProcedure procedure, const char* title) {
  // Now() releases the lock before the call that takes it again; holding it across both would
  // deadlock.
  return CreateTopLevelWindowAt(Now(), className, std::move(procedure), title);
}

void DestroyTopLevelWindowAt(HWND handle, DWORD vanishAt) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (Window* window = Lookup(state, handle)) {
    // The last time set wins, so a later time can also bring a vanished window back.
    window->vanishAt = vanishAt;
  }
}

void DestroyTopLevelWindow(HWND handle) { DestroyTopLevelWindowAt(handle, Now()); }

void RunInsideFindWindow(unsigned n, std::function<void()> action) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  // An n of 0 stores the action without ever running it.
  state.findWindowsUntilAction = n;
  state.findWindowAction = std::move(action);
}

bool WindowExists(HWND handle) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  Window* window = Lookup(state, handle);
  return window != nullptr && ExistsAt(*window, state.now);
}

}  // namespace platform_test

void platform_host::ResetWindows() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Handle numbers start again at 1, so a handle kept from before the reset may name a new window.
  state.windows.clear();
  state.now = 0;
  state.findWindowsUntilAction = 0;
  state.findWindowAction = nullptr;
}
