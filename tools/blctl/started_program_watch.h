// The program a start launches, watched while the library's call runs, and what a start that
// timed out says of it.
#pragma once

#include "outcome.h"
#include "progress_line.h"

#include <windows.h>

#include <manager_processes.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace blctl {

// The program a start launches, watched while the library's call runs. The library closes its
// handles to what it starts, so blctl finds the program itself: a new process whose parent is
// blctl (the library starts it from blctl's process) and whose program is the configured one,
// opened at first sight so that its exit code stays readable after it has gone. The library's
// own wait for the window goes on meanwhile, as it is: a launcher may start the manager.
class StartedProgramWatch {
 public:
  struct Seen {
    bool seen = false;
    bool exited = false;
    DWORD processId = 0;
    DWORD exitCode = 0;
    double seconds = 0;  // from the call's start to the exit, as far as blctl's looks tell
  };

  StartedProgramWatch(const std::string& program,
                      const std::vector<manager_processes::ProgramProcess>& copiesBefore,
                      ProgressLine* progress);
  ~StartedProgramWatch() { Stop(); }
  StartedProgramWatch(const StartedProgramWatch&) = delete;
  StartedProgramWatch& operator=(const StartedProgramWatch&) = delete;

  // Ends the watch (at once) and gives what it saw.
  Seen Stop();

 private:
  // How often the watch looks: a program that ends sooner after its start may not be seen.
  static constexpr auto kLook = std::chrono::milliseconds(20);

  bool Known(DWORD processId) const;
  // Each new child of blctl is opened at first sight and kept as a candidate until its program
  // can be read: a process that has only just been created may not tell it yet.
  void Look(manager_processes::WatchedProcess* watched);
  void Watch();

  const std::string program_;
  const std::vector<manager_processes::ProgramProcess> copiesBefore_;
  ProgressLine* const progress_;
  const std::chrono::steady_clock::time_point start_;
  std::vector<DWORD> before_;  // blctl's children at the start, and each one looked at since
  std::vector<manager_processes::WatchedProcess> candidates_;  // new children, program not read
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  Seen seen_;
  std::thread thread_;
};

// A start that timed out waiting for the window: what became of the program it started, and the
// copy without a window that ran before the start, the likely cause of a program that exits at
// once (the program's single-instance mark is that copy's). Sets the outcome's
// "started_program" field on every start.
void ExplainStartedProgram(const StartedProgramWatch::Seen& seen,
                           const std::vector<manager_processes::ProgramProcess>& copiesBefore,
                           Outcome* outcome);

}  // namespace blctl
