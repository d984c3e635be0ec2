// The wrappers through which every command calls the library: each call named for the time
// limit, the system's reason read at once, the manager it goes to named; the notes on standard
// error that such calls give (several managers, copies without a window); and the exit status of
// one outcome or of several.
#pragma once

#include "outcome.h"
#include "progress_line.h"
#include "time_limit.h"

#include <blapi.h>
#include <manager_processes.h>

#include <memory>
#include <string>

namespace blctl {

// Makes one call of the library: names it, and the manager it goes to, for the time limit, and
// reads the system's reason as soon as it has returned.
template <typename Function>
Outcome CallLibrary(const char* call, Function function,
                    const manager_processes::ManagerWindow& manager = {nullptr, 0, ""}) {
  Calling(call, manager);
  Outcome outcome;
  outcome.code = function();
  outcome.systemError = SystemReasonFor(outcome.code);
  outcome.call = call;
  Calling("blctl");
  return outcome;
}

// A call that sends to the manager: the window is looked up first as the library looks it up, so
// that the outcome names its process; on a console a line counts the seconds once the manager
// has not answered for a while. A manager that was not there is named as none.
template <typename Function>
Outcome CallManager(const char* call, Function function) {
  manager_processes::ManagerWindow manager = manager_processes::FoundManagerWindow();
  Outcome outcome;
  {
    std::unique_ptr<ProgressLine> waiting = ProgressLine::ForAnswer(manager.processId);
    outcome = CallLibrary(call, function, manager);
  }
  outcome.aboutManager = true;
  if (outcome.code != BL_ERR_NOT_RUNNING) {
    outcome.manager = manager;
  }
  return outcome;
}

// A call that sends a 32-bit value to the manager; the value is the call's field "value".
Outcome CallWithValue(const char* call, DWORD (*function)(DWORD), DWORD value);

// On standard error, a note (a line of text, or a JSON object with --json, its `details` as
// keys).
void Note(const std::string& kind, const std::string& text, Json details);

// When more than one manager window exists: their number, their processes, and the one the
// library talks to (the one FindWindowA gives). For every command that talks to the manager.
void NoteSeveralManagers();

// The processes of the configured program that run without a manager window (doctor's check),
// each with the command that ends it. A start goes ahead whatever this finds.
void NoteCopiesWithoutWindow();

// While a run of the case runner holds its lock, and blctl does not run inside one of its cases
// (BLAPI_CASE_LOG unset): the line that says the run owns the manager and its settings, in
// `*text`, with the run's details. False when there is nothing to say.
bool TestRunNote(std::string* text, Json* details);

// That note, for every command that talks to the manager or its settings.
void NoteTestRun();

// The exit status of one outcome.
int ExitStatusOf(const Outcome& outcome);

// Prints the outcome and returns its exit status.
int Finish(const Outcome& outcome);

// The first failure among several calls' statuses.
int FirstFailure(int status, int next);

}  // namespace blctl
