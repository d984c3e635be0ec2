/*
 * Finds the program that a start launches by polling this process's children on a background
 * thread, and turns what was seen into outcome text. The watch has to exist before the launching
 * call, because its constructor records the children that are already there; Stop then ends the
 * thread and hands over the result for ExplainStartedProgram. The mutex guards the stop flag and
 * the result, while the lists of known children and candidates belong to the thread once it runs.
 */
#include "started_program_watch.h"

#include "time_limit.h"
#include "words.h"

#include <blapi.h>

#include <cstddef>
#include <cstdio>

namespace blctl {
namespace {

// "; likely because ...": the copy without a window that ran before a start, the likely cause of
// a started program that exits at once (the program's single-instance mark is that copy's).
std::string LikelyCause(const std::vector<manager_processes::ProgramProcess>& copiesBefore) {
  // Only the first copy is named, even when several ran.
  return copiesBefore.empty()
             ? std::string()
             : "; likely because a copy without a window (" +
                   PidText(copiesBefore.front().processId) + ") was running before the start";
}

// "0.4 s": a short time as the watch of a started program measured it.
std::string MeasuredSecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

StartedProgramWatch::StartedProgramWatch(
    const std::string& program, const std::vector<manager_processes::ProgramProcess>& copiesBefore,
    ProgressLine* progress)
    : program_(program),
      copiesBefore_(copiesBefore),
      progress_(progress),
      start_(std::chrono::steady_clock::now()) {
  // Recorded before the thread starts, so that a child from earlier is not taken for the launched
  // program.
  for (DWORD child : manager_processes::OwnChildProcesses()) {
    before_.push_back(child);
  }
  // With no program to compare against, no thread runs and Stop returns a Seen with its defaults.
  if (!program_.empty()) {
    thread_ = std::thread([this] { Watch(); });
  }
}

StartedProgramWatch::Seen StartedProgramWatch::Stop() {
  {
    // Set under the mutex, so that the change cannot fall between the watcher's check of the flag
    // and its wait, where the wake-up would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_one();
  // False after a first Stop, so the destructor's call after an explicit one does not join twice.
  if (thread_.joinable()) {
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

bool StartedProgramWatch::Known(DWORD processId) const {
  for (DWORD known : before_) {
    if (known == processId) {
      return true;
    }
  }
  return false;
}

void StartedProgramWatch::Look(manager_processes::WatchedProcess* watched) {
  for (DWORD child : manager_processes::OwnChildProcesses()) {
    if (!watched->IsOpen() && !Known(child)) {
      before_.push_back(child);
      candidates_.emplace_back(child);
    }
  }
  // The index moves on only past a candidate that is kept; erasing one shifts the next into its
  // place. A candidate that is not open, or runs another program, is dropped.
  for (size_t i = 0; i < candidates_.size() && !watched->IsOpen();) {
    std::string program = candidates_[i].Program();
    if (candidates_[i].IsOpen() && program.empty()) {
      ++i;  // asked again at the next look
      continue;
    }
    if (candidates_[i].IsOpen() && manager_processes::SameProgram(program, program_)) {
      *watched = std::move(candidates_[i]);
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.seen = true;
      seen_.processId = watched->Id();
    }
    candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  DWORD code = 0;
  if (watched->IsOpen() && watched->Exited(0, &code)) {
    // Counted up to the look that noticed the exit: a program gone after 0.50 s and noticed at
    // 0.52 s shows as "0.5 s".
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.exited = true;
      seen_.exitCode = code;
      seen_.seconds = seconds;
    }
    std::string exited = "the started program (" + PidText(watched->Id()) + ") exited with code " +
                         std::to_string(code) + " after " + MeasuredSecondsText(seconds);
    progress_->Say(exited + "; waiting for the window anyway (a launcher may start the manager)");
    LearntWhileCalling(exited + LikelyCause(copiesBefore_));
  }
}

void StartedProgramWatch::Watch() {
  manager_processes::WatchedProcess watched;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopped_ && !seen_.exited) {
    // Look locks the same non-recursive mutex, so holding it here would deadlock.
    lock.unlock();
    Look(&watched);
    lock.lock();
    // Returns early once stopped, so Stop need not sit out the interval.
    wake_.wait_for(lock, kLook, [this] { return stopped_; });
  }
}

void ExplainStartedProgram(const StartedProgramWatch::Seen& seen,
                           const std::vector<manager_processes::ProgramProcess>& copiesBefore,
                           Outcome* outcome) {
  Json program = nullptr;
  if (seen.seen) {
    program = Json::object();
    program["pid"] = seen.processId;
    program["exit_code"] = seen.exited ? Json(seen.exitCode) : Json(nullptr);
    program["seconds"] = seen.exited ? Json(seen.seconds) : Json(nullptr);
  }
  outcome->fields["started_program"] = program;
  // Other results, and a program still running, keep the explanation they have.
  if (outcome->code != BL_ERR_LAUNCH_FAILED || outcome->systemError != ERROR_TIMEOUT ||
      (seen.seen && !seen.exited)) {
    return;
  }
  outcome->explanation =
      seen.seen ? "the started program (" + PidText(seen.processId) + ") exited with code " +
                      std::to_string(seen.exitCode) + " after " +
                      MeasuredSecondsText(seen.seconds) + ", and no manager window appeared"
                : std::string(
                      "a program started and exited before it could be seen, and no "
                      "manager window appeared");
  outcome->explanation += LikelyCause(copiesBefore);
  if (!copiesBefore.empty()) {
    outcome->hint =
        "end that copy (" + EndCommand(copiesBefore.front().processId) + " /F), then start again";
  }
}

}  // namespace blctl
