// The time limit of a whole command (a default per command, or --timeout) and the lines that
// stand on a console while a call waits.
#pragma once

#include <manager_processes.h>
#include <windows.h>

#include <memory>
#include <string>

namespace blctl {

// The time limit of the command in seconds, 0 for none; `given` when --timeout set it rather
// than the command's default.
void SetTimeLimit(unsigned seconds, bool given);

// Ends the process with the time-out status once the time limit has run out, with a message
// naming the call that had not returned by then and the manager it waited for. A call of the
// library may block without end (a manager that hangs in its window procedure); only another
// thread can end the wait.
void StartTimeLimit();

// The time limit, 0 when none; whether --timeout gave it.
unsigned TimeLimitSeconds();
bool TimeLimitGiven();

// Names the call that is about to be made, for the time-out message, and the manager's process
// it goes to (0 when no manager window was there).
void Calling(const char* call, const manager_processes::ManagerWindow& manager = {nullptr, 0, ""});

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

 private:
  struct State;
  ProgressLine(unsigned firstSecond, std::string (*text)(unsigned second, unsigned value),
               unsigned value);
  std::unique_ptr<State> state_;
};

}  // namespace blctl
