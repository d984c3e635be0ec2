/*
 * Holds the scripted answers and the record of messages behind one mutex, whichever kind of window
 * feeds it. The window passes each message to Answer first and then asks ShouldCloseAfter whether
 * to close.
 */
#include "support/scripted_manager.h"

bool operator==(const ManagerMessage& a, const ManagerMessage& b) {
  return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

void ManagerScript::SetReply(WPARAM subCommand, LRESULT reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[subCommand] = reply;
}

void ManagerScript::SetCloseOnQuit(bool close) {
  std::lock_guard<std::mutex> lock(mutex_);
  closeOnQuit_ = close;
}

void ManagerScript::SetCommandAction(std::function<void(WPARAM)> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandAction_ = std::move(action);
}

LRESULT ManagerScript::Answer(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = message == MANAGER_API_MESSAGE || message == WM_COMMAND;
  if (!*handled) {
    return 0;
  }
  std::function<void(WPARAM)> action;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back({message, wParam, lParam});
    if (message == MANAGER_API_MESSAGE) {
      auto reply = replies_.find(wParam);
      // A menu command does not get this far: only the private message looks up a reply.
      return reply == replies_.end() ? 0 : reply->second;
    }
    // Copied under the lock, so a SetCommandAction from another thread cannot replace the function
    // while it runs.
    action = commandAction_;
  }
  if (action) {
    action(wParam);  // without the lock, so that the action may use the script
  }
  return 0;
}

bool ManagerScript::ShouldCloseAfter(UINT message, WPARAM wParam) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closeOnQuit_ && message == MANAGER_API_MESSAGE && wParam == CMD_QUIT;
}

// Returns a copy, which later messages do not change.
std::vector<ManagerMessage> ManagerScript::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}
