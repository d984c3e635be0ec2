#include "left_run.h"

#include "ansi_text.h"
#include "kit_folder.h"
#include "kit_output.h"
#include "system_error.h"

#include <vector>

namespace run_cases {
namespace {

// The line that names the run holding the lock.
std::string HolderText(const run_lock::Holder& holder) {
  if (holder.processId == 0) {
    return "another run of run-cases has just started and holds the lock (it has not named "
           "itself yet)";
  }
  return "another run holds the lock: run-cases (pid " + std::to_string(holder.processId) + ", " +
         tool_shared::AnsiNameFromUtf8(holder.caseFile) + ", started " + holder.started +
         ") is running; the cases run one run at a time for each user: run these once it ends";
}

// One run at a time for each user, whatever its case file: the lock, held until the process ends.
bool TakeLock(run_lock::Lock* lock, const std::string& caseFile, const std::string& started,
              std::string* error) {
  run_lock::Holder holder;
  DWORD status = 0;
  switch (lock->Take(caseFile, started, &holder, &status)) {
    case run_lock::Lock::Result::kTaken:
      return true;
    case run_lock::Lock::Result::kHeld:
      *error = HolderText(holder);
      return false;
    case run_lock::Lock::Result::kFailed:
      break;
  }
  *error = SystemError("cannot take the lock in " + ShownAnsi(run_lock::RunFolder()), status);
  return false;
}

// A record left by a run that did not finish: its processes that still run ended (first, so
// that none changes the settings again), the managers its job is ending waited for, its
// settings put back, its temporary folders removed,
// one line each; then the record goes. False with a message when the record cannot be read or
// the settings cannot be put back: the record is then kept, never overwritten.
bool RecoverLeftRun(const CaseJob& job, const std::string& kitsManager, std::string* error) {
  RunRecord left;
  switch (ReadRecord(&left, error)) {
    case RecordFound::kNone:
      return true;
    case RecordFound::kUnreadable:
      *error = "the record of an earlier run cannot be read: " + *error +
               "; it is kept as it is: put the settings it holds back by hand, then delete it";
      return false;
    case RecordFound::kRead:
      break;
  }
  std::vector<std::string> lines;
  for (const RecordedProcess& process : left.processes) {
    std::string program;
    if (EndRecordedProcess(process, &program)) {
      lines.push_back("ended process " + std::to_string(process.processId) + " (" + program +
                      ") that it started");
    }
  }
  EndUnrecordedProcesses(left, &lines);
  WaitForLeftManagers(job, kitsManager, left.kit.created);
  if (!RestoreSettings(left, error)) {
    *error = "cannot put back the settings saved by a run that did not finish: " + *error;
    return false;
  }
  for (const std::string& line : RemoveLeftFolders(left)) {
    lines.push_back(line);
  }
  if (!RemoveRecord(error)) {
    return false;
  }
  PrintOut("run-cases: restored the settings saved by run-cases (pid " +
           std::to_string(left.kit.processId) + ", " +
           tool_shared::AnsiNameFromUtf8(left.caseFile) + ", started " + left.started +
           "), which did not finish");
  for (const std::string& line : lines) {
    PrintOut("run-cases: " + line);
  }
  return true;
}

}  // namespace

bool ClaimRun(const std::wstring& caseFile, const std::string& kitsManager, RunRecord* record,
              run_lock::Lock* lock, const CaseJob& job, std::string* error) {
  if (!StartRecord(Utf8Of(caseFile), record, error) ||
      !TakeLock(lock, record->caseFile, record->started, error) ||
      !RecoverLeftRun(job, kitsManager, error)) {
    return false;
  }
  if (ForeignManager(job, kitsManager, error)) {
    return false;
  }
  return StartRecord(record->caseFile, record, error);
}

}  // namespace run_cases
