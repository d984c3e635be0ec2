// The time limit of a whole command (--timeout) and the progress line of a long wait.
#pragma once

#include <memory>

namespace blctl {

// The time limit of the command (--timeout), in seconds.
void SetTimeLimit(unsigned seconds);

// Ends the process with the time-out status once the time limit has run out, with a message
// naming the call that had not returned by then. A call of the library may block without end (a
// manager that hangs in its window procedure); only another thread can end the wait.
void StartTimeLimit();

// The time limit given, 0 when none.
unsigned TimeLimitSeconds();

// Names the call that is about to be made, for the time-out message.
void Calling(const char* call);

// While it lives, and when standard error is a console, one line on standard error that counts
// the seconds of a wait for the manager's window ("waiting for the manager's window: 14 s of
// about 120"), updated every second from the first on and cleared at the end.
class ProgressLine {
 public:
  explicit ProgressLine(unsigned aboutSeconds);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace blctl
