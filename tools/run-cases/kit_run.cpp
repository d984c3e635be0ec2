#include "kit_run.h"

#include "case_stop.h"
#include "kit_folder.h"
#include "program_line.h"

#include <windows.h>

namespace run_cases {
namespace {

// The console's handler runs on a thread of its own: it asks the run to stop, then waits until
// the main thread has put the settings back, since the process ends once it returns. A console
// close gives the process about 5 s before the system ends it, less than ending a case's
// processes may take: the handler then puts the user's settings back itself at once, in their
// turn, and the main thread (which stores nothing after the stop) puts them back again at its
// end and removes the record. The job and the record are cleared in that turn when the run no
// longer needs them.
HANDLE g_finished = nullptr;
CaseJob* g_job = nullptr;
const RunRecord* g_record = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  {
    SettingsTurn turn;
    RequestStop();
    if (event == CTRL_CLOSE_EVENT && g_record != nullptr) {
      g_job->EndProcessesNow();
      std::string ignored;  // the record stays until the run's end: a next run restores from it
      RestoreSettings(*g_record, &ignored);
    }
  }
  WaitForSingleObject(g_finished, 30000);
  return TRUE;
}

}  // namespace

bool StartRun(RunRecord* record, CaseJob* job, WorkFolder* work, std::string* error) {
  if (!WriteRecord(*record, error)) {
    RemoveKitFolder(work->path, FolderMark(record->kit));
    return false;
  }
  if (!job->Create(error)) {
    std::string ignored;
    RemoveKitFolder(work->path, FolderMark(record->kit));
    RemoveRecord(&ignored);
    return false;
  }
  g_finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_job = job;
  g_record = record;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  MakeKeptFolder(work);
  return true;
}

RunTotals RunCases(const Options& options, const std::vector<Case>& cases, const WorkFolder& work,
                   KitPaths paths, CaseJob& job) {
  RunTotals totals;
  std::wstring commandLine = ProgramLine(options.program);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& entry = cases[i];
    if (!Chosen(options, entry.name)) {
      continue;
    }
    // A manager of the user's started meanwhile: the run stops, and leaves it running.
    if (!work.made || StopRequested() || !totals.refusal.empty() ||
        ForeignManager(job, paths.referenceManager, &totals.refusal)) {
      totals.notRun.push_back(entry.name);
      continue;
    }
    CaseResult result;
    std::string folderError;
    if (ReadyCaseFolder(work.caseFolders[i], &paths, &folderError)) {
      result = RunCase(entry, paths, commandLine, job);
    } else {
      result.failures = {folderError};
      result.message = folderError;
    }
    ReportCase(entry.name, result);
    totals.failed += result.passed ? 0 : 1;
    totals.reported.push_back({entry.name, result});
    if (work.temporary) {
      RemoveCaseFiles(work.caseFolders[i], entry.runs.size());
      totals.reported.back().result.journalPath.clear();  // gone: the JUnit file names no journal
    }
  }
  return totals;
}

bool EndRun(const RunRecord& record, std::string* error) {
  bool restored = false;
  {
    SettingsTurn turn;
    restored = RestoreSettings(record, error);
    g_job = nullptr;
    g_record = nullptr;
  }
  return restored && RemoveRecord(error);
}

void FinishRun() { SetEvent(g_finished); }

}  // namespace run_cases
