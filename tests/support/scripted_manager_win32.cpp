// The scripted manager as a real window with a thread and a message loop of its own.
#include "support/scripted_manager.h"

#include <future>
#include <thread>

namespace {

LRESULT CALLBACK ScriptedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The script pointer given to CreateWindowExA arrives with this message. Messages that come
  // before it find null and get the default treatment.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* script = reinterpret_cast<ManagerScript*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_DESTROY) {
    // Ends the message loop of the window's thread, which lets Close join it.
    PostQuitMessage(0);
    return 0;
  }
  if (script != nullptr) {
    bool handled = false;
    LRESULT reply = script->Answer(message, wParam, lParam, &handled);
    if (handled) {
      if (script->ShouldCloseAfter(message, wParam)) {
        // Closes once the reply has gone back, as a manager that accepts the quit does.
        PostMessageA(window, WM_CLOSE, 0, 0);
      }
      return reply;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterManagerClass() {
  // A local static is initialized once, even with several threads, so later scripted managers
  // reuse the class instead of registering it twice.
  static const bool registered = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ScriptedWindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = MANAGER_WINDOW_CLASS;
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

struct ScriptedManager::OwnedWindow {
  std::thread thread;
  HWND handle = nullptr;
};

ScriptedManager::ScriptedManager() : window_(std::make_unique<OwnedWindow>()) {
  RegisterManagerClass();
  std::promise<HWND> created;
  std::future<HWND> handle = created.get_future();
  ManagerScript* script = &script_;
  // The window is created on this thread because Windows delivers a window's messages to the
  // thread that created it.
  window_->thread = std::thread([script, &created] {
    // Top-level and hidden: FindWindowA sees hidden top-level windows, but not message-only ones.
    HWND window = CreateWindowExA(0, MANAGER_WINDOW_CLASS, "Scripted manager", WS_OVERLAPPED, 0, 0,
                                  100, 100, nullptr, nullptr, GetModuleHandleA(nullptr), script);
    created.set_value(window);
    if (window == nullptr) {
      return;
    }
    MSG message;
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      DispatchMessageA(&message);
    }
  });
  // Blocks until the thread has tried to create the window; null if that failed.
  window_->handle = handle.get();
}

ScriptedManager::~ScriptedManager() { Close(); }

// Must not run on the window's own thread, which cannot join itself.
void ScriptedManager::Close() {
  if (IsWindow(window_->handle)) {
    // The script does not handle WM_CLOSE, so the default procedure destroys the window, and
    // WM_DESTROY then stops the loop.
    SendMessageA(window_->handle, WM_CLOSE, 0, 0);
  }
  // Needed even when the window closed itself after a quit: destroying a joinable std::thread ends
  // the program. A second Close finds nothing to join.
  if (window_->thread.joinable()) {
    window_->thread.join();
  }
}

HWND ScriptedManager::Window() const { return window_->handle; }
