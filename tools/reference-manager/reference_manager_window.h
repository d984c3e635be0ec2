// The reference manager's top-level window of class "Vanterock": it answers the library's private
// message and the listener toggle commands, and closes after an accepted quit.
#pragma once

#include "behaviour.h"
#include "command_line_switches.h"
#include "manager_log.h"
#include "single_instance.h"

#include <windows.h>

#include <map>
#include <string>

class ReferenceManagerWindow {
 public:
  ReferenceManagerWindow(const Behaviour& behaviour, const LaunchSwitches& switches,
                         const ManagerLog& log, InstanceMark& mark);
  ReferenceManagerWindow(const ReferenceManagerWindow&) = delete;
  ReferenceManagerWindow& operator=(const ReferenceManagerWindow&) = delete;

  // Registers the classes, creates and shows the window; logs "window-created".
  bool Create(HINSTANCE instance, int show);
  // Runs until the window has been destroyed; returns the exit code.
  int RunMessageLoop();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  LRESULT OnApiMessage(WPARAM command, LPARAM argument);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  DWORD UsualReply(WPARAM command, QuitMode quit) const;
  void Act(WPARAM command, LPARAM argument);
  void ToggleListener(Listener listener, WPARAM wParam, unsigned long long occurrence);
  void ShowNote(const char* title, const std::string& text);
  void CloseAfterQuit();
  void CloseNow();
  void Paint();
  [[noreturn]] void Hang(const std::string& fields);
  [[noreturn]] void ExitUnanswered(const std::string& fields);
  void AnswerLate(WPARAM command, unsigned long long occurrence, const std::string& fields);

  const Behaviour& behaviour_;
  const LaunchSwitches& switches_;
  const ManagerLog& log_;
  InstanceMark& mark_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  HMENU listenerMenu_ = nullptr;
  HWND note_ = nullptr;
  DWORD listenerOn_[kListenerCount] = {};  // as shown; the settings hold the truth
  // How many times each sub-command and each WM_COMMAND identifier has come in this process, the
  // one being handled included: one count for each command, which every misbehaviour acting on
  // it reads (a listener's toggles are its identifier's).
  std::map<DWORD, unsigned long long> commandsSeen_;
  std::map<WORD, unsigned long long> menuIdsSeen_;
};
