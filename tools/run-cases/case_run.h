// One case, run from a clean start: no reference manager left, the manager's log fresh, the
// stored values as the case says, the environment of the case; then its programs in order (a
// failing one ends the chain unless it says otherwise), the checks, and every process the case
// started (the programs, the managers) ended with the case's job.
#pragma once

#include "case_file.h"

#include <windows.h>

#include <string>
#include <vector>

namespace run_cases {

class CaseJob;

// Both in the ANSI code page, since both reach ANSI programs: the library reads "BrimletPath",
// the reference manager and the program the log's path from their environment.
struct KitPaths {
  std::string referenceManager;  // reference-manager.exe beside run-cases.exe
  std::string caseFolder;        // this case's folder: its output, its log, path=folder
};

// What a program of the case printed: its standard output and error together, carriage returns
// removed.
struct ProgramOutput {
  std::string name;  // the program's run.NAME, "" for the case's one program
  std::string text;
};

struct CaseResult {
  bool passed = false;
  double seconds = 0;
  std::vector<std::string> failures;   // each failed check, in the order checked
  std::string message;                 // the failures, "; "-separated
  std::vector<ProgramOutput> outputs;  // each program's that ran, in order
  std::string log;                     // the manager's log, carriage returns removed
  std::string journalPath;             // journal.json in the case's folder, when it was written
};

// The folder of run-cases.exe, which "{kit}" stands for.
std::string KitFolder(const KitPaths& paths);

// The case, each process it starts in `job`, every one of them ended at its end.
CaseResult RunCase(const Case& entry, const KitPaths& paths, const std::wstring& commandLine,
                   CaseJob& job);

// The failures "; "-separated, as the JUnit file's message attribute gives them.
std::string JoinedFailures(const std::vector<std::string>& failures);

// The text with every carriage return taken out.
std::string WithoutCarriageReturns(const std::string& text);

}  // namespace run_cases
