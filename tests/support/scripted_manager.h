// A stand-in for the Brimlet Manager: a top-level window of the manager's class that records the
// private messages and menu commands it receives and answers each sub-command as scripted.
//
// On Windows it is a real window, owned by a thread of its own that runs a message loop, so a
// SendMessageA from the test's thread reaches it and waits for it exactly as it would for the
// manager. On the host it is a window of the Win32 stand-in, whose procedure runs inside the
// SendMessageA call.
#pragma once

#include "blapi.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct ManagerMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

bool operator==(const ManagerMessage& a, const ManagerMessage& b);

// The answers and the record, shared by both kinds of window. Thread-safe: on Windows the window
// thread writes the record while the test thread reads it.
class ManagerScript {
 public:
  void SetReply(WPARAM subCommand, LRESULT reply);
  void SetCloseOnQuit(bool close);
  void SetCommandAction(std::function<void(WPARAM)> action);

  // Records a message of interest and gives its reply; `handled` is false for every other
  // message, which the window treats as a window does by default.
  LRESULT Answer(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

  // Whether the window should close after the message it has just answered.
  bool ShouldCloseAfter(UINT message, WPARAM wParam) const;

  std::vector<ManagerMessage> Received() const;

 private:
  mutable std::mutex mutex_;
  std::map<WPARAM, LRESULT> replies_;  // sub-commands without a reply answer 0
  bool closeOnQuit_ = false;
  std::function<void(WPARAM)> commandAction_;
  std::vector<ManagerMessage> received_;
};

class ScriptedManager {
 public:
  // The window exists when the constructor returns.
  ScriptedManager();
  // Closes the window, if still open, and waits until it is gone.
  ~ScriptedManager();
  ScriptedManager(const ScriptedManager&) = delete;
  ScriptedManager& operator=(const ScriptedManager&) = delete;

  void SetReply(WPARAM subCommand, LRESULT reply) { script_.SetReply(subCommand, reply); }

  // After answering CMD_QUIT, the window closes itself, as the manager does.
  void CloseOnQuit() { script_.SetCloseOnQuit(true); }

  // Runs `action` with the command identifier for every WM_COMMAND, inside the window procedure,
  // before the send returns: as the manager switches a listener and stores its flag. On Windows
  // it runs on the window's own thread.
  void OnCommand(std::function<void(WPARAM)> action) {
    script_.SetCommandAction(std::move(action));
  }

  // Closes the window now and returns once it is gone.
  void Close();

  HWND Window() const;
  std::vector<ManagerMessage> Received() const { return script_.Received(); }

 private:
  struct OwnedWindow;
  ManagerScript script_;
  std::unique_ptr<OwnedWindow> window_;
};
