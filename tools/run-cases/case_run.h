// One case, run from a clean start: no reference manager left, the manager's log fresh, the
// stored values as the case says, the environment of the case; then the program, its checks, and
// every copy of the reference manager the case left ended by its process id.
#pragma once

#include "case_file.h"

#include <windows.h>

#include <string>
#include <vector>

namespace run_cases {

struct KitPaths {
  std::string referenceManager;  // reference-manager.exe beside run-cases.exe
  std::string caseFolder;        // this case's folder: its output, its log, path=folder
};

struct CaseResult {
  bool passed = false;
  double seconds = 0;
  std::string message;      // the failures, "; "-separated
  std::string output;       // standard output and error together, carriage returns removed
  std::string log;          // the manager's log, carriage returns removed
  std::string journalPath;  // journal.json in the case's folder, when it was written
};

// Set (from the console's handler thread) when the user asks the run to stop; the waits of a case
// end early then.
void RequestStop();
bool StopRequested();

// Whether `program` is a reference manager: the kit's own, or any program of that file name (a
// copy of the other architecture, say).
bool IsReferenceManager(const std::string& program, const std::string& kitsManager);

// Ends every reference manager that runs (with or without a window) and every process whose
// `start pid=` line `log` holds and that is a reference manager, by its process id, and waits
// for each to be gone and for their windows to go. Never ends another program. False, with a
// message, when one could not be ended.
bool EndReferenceManagers(const std::string& kitsManager, const std::string& log,
                          std::string* error);

// The command line of the program: `program` and `arguments` quoted as the C run-time splits
// them again.
std::string QuoteArgument(const std::string& argument);

CaseResult RunCase(const Case& entry, const KitPaths& paths, const std::string& commandLine);

// The text with every carriage return taken out.
std::string WithoutCarriageReturns(const std::string& text);

}  // namespace run_cases
