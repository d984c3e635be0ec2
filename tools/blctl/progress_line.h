// The line that stands on a console while a call waits: the seconds of a wait for the manager's
// window, or of a send the manager has not answered yet.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace blctl {

// While it lives, and when standard error is a console, one line on standard error, updated
// every second and cleared at the end.
class ProgressLine {
 public:
  // Counts the seconds of a wait for the manager's window ("waiting for the manager's window:
  // 14 s of about 120") from the first second on.
  explicit ProgressLine(unsigned aboutSeconds);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Counts the seconds of a send that the manager has not answered ("waiting for the manager
  // (pid 1816) to answer: 5 s"), from the third on: a manager that answers at once shows nothing.
  static std::unique_ptr<ProgressLine> ForAnswer(DWORD managerProcessId);

  // Says `text` at once on a line of its own above the counting line, which goes on; nothing
  // when standard error is no console. Safe from any thread.
  void Say(const std::string& text);

 private:
  struct State;
  ProgressLine(unsigned firstSecond, std::string (*text)(unsigned second, unsigned value),
               unsigned value);
  std::unique_ptr<State> state_;
};

}  // namespace blctl
