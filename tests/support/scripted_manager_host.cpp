// The scripted manager as a window of the host's Win32 stand-in.
#include "support/scripted_manager.h"

#include "windows_control.h"

struct ScriptedManager::OwnedWindow {
  HWND handle = nullptr;
};

ScriptedManager::ScriptedManager() : window_(std::make_unique<OwnedWindow>()) {
  // The procedure keeps this pointer, so the window must not outlive `script_`; the destructor
  // closes it first.
  ManagerScript* script = &script_;
  window_->handle = platform_test::CreateTopLevelWindow(
      MANAGER_WINDOW_CLASS, [script](HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
        bool handled = false;
        LRESULT reply = script->Answer(message, wParam, lParam, &handled);
        if (script->ShouldCloseAfter(message, wParam)) {
          // The reply was fetched beforehand, so the sender still gets it although the window is
          // gone.
          platform_test::DestroyTopLevelWindow(self);
        }
        return reply;
      });
}

ScriptedManager::~ScriptedManager() { Close(); }

// The handle is not cleared, so the destructor passes it again after an earlier Close.
void ScriptedManager::Close() { platform_test::DestroyTopLevelWindow(window_->handle); }

HWND ScriptedManager::Window() const { return window_->handle; }
