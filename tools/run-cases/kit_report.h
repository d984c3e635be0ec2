// The run's report: the list of --list, a line for each case that passed and a block for each
// that failed, and the close (a refusal, a stop, the JUnit file, the cases not run and the
// summary). Every line goes through kit_output.h, each on its stream.
#pragma once

#include "case_file.h"
#include "junit_report.h"
#include "kit_options.h"

#include <string>
#include <vector>

namespace run_cases {

// What the cases of a run came to.
struct RunTotals {
  std::vector<ReportedCase> reported;
  std::vector<std::string> notRun;  // chosen, but the run stopped before them
  int failed = 0;
  std::string refusal;  // why the run stopped before its end (a manager of the user's), or ""
};

// "run-cases: MESSAGE" on standard error; the status of a bad case file, command line or a run
// refused.
int BadUse(const std::string& message);

// --list: each chosen case's name, one a line.
void PrintCaseList(const std::vector<Case>& cases, const Options& options);

// "PASS name (N.N s)", or "FAIL name: message" with the program's output and the end of the
// manager's log under it.
void ReportCase(const std::string& name, const CaseResult& result);

// The close of a run that went to its end with `status` so far: a refusal and a stop said, the
// JUnit file written (--junit), the cases not run named and the summary line. The run's status.
int CloseReport(const Options& options, const std::wstring& caseFile, const RunTotals& totals,
                bool stopped, int status);

}  // namespace run_cases
