// run-cases: runs a client program through a file of cases against the reference manager, each
// from a clean start, and reports each case and a summary (and, on request, JUnit XML).
//
//   run-cases.exe CASES.ini [--only NAME[,NAME...]] [--list] [--junit FILE] [--keep DIR]
//                 [-- PROGRAM [ARGS...]]
//
// Exit status: 0 every case passed, 1 one failed (or the run was stopped), 2 a bad case file or
// command line, or a run refused. docs/testing-clients.md describes the case file.
//
// Its rooms: the command line (kit_options.h), the case file, the kit's manager and the folders
// (kit_files.h), the lock and what an earlier run left (left_run.h), the run of the cases
// (kit_run.h, one case in case_run.h), and the report (kit_report.h, every line through
// kit_output.h).
#include "case_job.h"
#include "case_stop.h"
#include "kit_files.h"
#include "kit_options.h"
#include "kit_output.h"
#include "kit_report.h"
#include "kit_run.h"
#include "left_run.h"
#include "run_record.h"

#include <dll_search.h>
#include <run_lock.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace run_cases;

int Run(const Options& options) {
  std::wstring caseFile;
  std::vector<Case> cases;
  std::string error;
  if (!ReadChosenCases(options, &caseFile, &cases, &error)) {
    return BadUse(error);
  }
  if (options.list) {
    PrintCaseList(cases, options);
    return kAllPassed;
  }
  KitPaths paths;
  WorkFolder work;
  if (!FindKitManager(&paths, &error) || !PlanWorkFolder(options, cases, caseFile, &work, &error)) {
    return BadUse(error);
  }

  RunRecord record;
  run_lock::Lock lock;
  CaseJob job(&record);
  if (!ClaimRun(caseFile, paths.referenceManager, &record, &lock, job, &error) ||
      !MakeWorkFolder(options, cases, caseFile, &record, &work, &error) ||
      !StartRun(&record, &job, &work, &error)) {
    return BadUse(error);
  }
  if (!work.made) {
    PrintError("run-cases: " + work.error);
  }

  RunTotals totals = RunCases(options, cases, work, paths, job);
  RemoveMadeWorkFolder(work, record);
  int status = !work.made ? kBadUse : totals.failed == 0 ? kAllPassed : kSomeFailed;
  if (!EndRun(record, &error)) {
    PrintError("run-cases: " + error);
    status = kSomeFailed;
  }
  status = CloseReport(options, caseFile, totals, StopRequested(), status);
  FinishRun();
  return status;
}

}  // namespace

int main() {
  // Inherited by every program the kit starts: a missing DLL gives an exit status, not a dialog
  // that waits for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  // No DLL from the working folder or PATH, for the kit itself (the programs it starts have their
  // own search).
  tool_shared::RestrictDllSearch();
  std::vector<std::wstring> args = CommandLineWords();
  if (AsksForHelp(args)) {
    PrintOut(kUsage);
    return kAllPassed;
  }
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    PrintError("run-cases: " + error);
    PrintError(kUsage);
    return kBadUse;
  }
  return Run(options);
}
