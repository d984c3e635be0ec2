#include "case_job.h"

#include "ansi_text.h"
#include "system_error.h"
#include "time_text.h"

#include <manager_processes.h>
#include <paths.h>
#include <process_times.h>
#include <reference_manager_contract.h>

#include <cstddef>
#include <cstring>

namespace run_cases {
namespace {

// How long the processes of an ended job may take to be gone, and their windows with them.
const DWORD kEndWaitMs = 10000;
// How long a manager window or mark whose process has just ended may stay before it counts.
const DWORD kSettleMs = 3000;
const DWORD kPollMs = 20;
const char kManagerFileName[] = "reference-manager.exe";

bool Running(DWORD processId) {
  KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  return process.IsValid() && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

std::string ProgramText(const std::string& program) {
  return program.empty() ? std::string("program unknown") : program;
}

std::string HowToEnd(DWORD processId) {
  return "end it (taskkill /PID " + std::to_string(processId) +
         " /F) and run the cases again; run-cases never ends a manager it did not start";
}

// The processes outside the job that may hold the mark: a copy of a reference manager, by its
// file name or the kit's own program. A renamed one cannot be told by its program; the mark is
// then named without its process.
std::vector<manager_processes::ProgramProcess> MarkHolders(const CaseJob& job,
                                                           const std::string& kitsManager) {
  std::vector<manager_processes::ProgramProcess> holders;
  for (const manager_processes::ListedProcess& listed : manager_processes::ListedProcesses()) {
    std::string program = manager_processes::ProgramOfProcess(listed.processId);
    bool manager = !program.empty() &&
                   (manager_processes::SameProgram(program, kitsManager) ||
                    _stricmp(tool_shared::FileNameOf(program).c_str(), kManagerFileName) == 0);
    if (manager && !job.Holds(listed.processId)) {
      holders.push_back({listed.processId, program});
    }
  }
  return holders;
}

// One look: the first manager window outside the job, or the mark held outside it.
bool ForeignManagerNow(const CaseJob& job, const std::string& kitsManager, bool* settled,
                       std::string* message) {
  for (const auto& window : manager_processes::ManagerWindows()) {
    if (job.Holds(window.processId)) {
      continue;
    }
    *settled = Running(window.processId);
    *message = "a manager that is not the kit's is running: process " +
               std::to_string(window.processId) + " (" + ProgramText(window.program) +
               ") has a window of the manager's class; " + HowToEnd(window.processId);
    return true;
  }
  // The job is empty between cases: a mark that exists then is held from outside it.
  KernelHandle mark(OpenMutexA(SYNCHRONIZE, FALSE, reference_manager::kInstanceMarkName));
  if (!mark.IsValid()) {
    return false;
  }
  std::vector<manager_processes::ProgramProcess> holders = MarkHolders(job, kitsManager);
  *settled = !holders.empty();
  if (holders.empty()) {
    *message = std::string("a process that is not the kit's holds the reference manager's mark (") +
               reference_manager::kInstanceMarkName +
               ") without a manager window: end that copy of the reference manager and run the "
               "cases again; run-cases never ends a manager it did not start";
  } else {
    *message = "a manager that is not the kit's is running: process " +
               std::to_string(holders[0].processId) + " (" + holders[0].program +
               ") holds the reference manager's mark without a window; " +
               HowToEnd(holders[0].processId);
  }
  return true;
}

}  // namespace

bool CaseJob::Create(std::string* error) {
  job_ = KernelHandle(CreateJobObjectA(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job_.IsValid() || !SetInformationJobObject(job_.Get(), JobObjectExtendedLimitInformation,
                                                  &limits, sizeof limits)) {
    *error = SystemError("cannot make the job that holds the cases' processes", GetLastError());
    return false;
  }
  DWORD status = 0;
  std::wstring kit = tool_shared::OwnPath(&status);
  if (kit.empty()) {
    *error = SystemError("cannot find run-cases.exe's own path", status);
    return false;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  tool_shared::StartedProcess process;
  if (!StartSuspended(kit.c_str(), L"\"" + kit + L"\"", FALSE, DETACHED_PROCESS, &startup, &process,
                      error)) {
    return false;
  }
  // The trial copy never runs: it is ended while still suspended.
  TerminateProcess(process.Process(), 0);
  WaitForSingleObject(process.Process(), kEndWaitMs);
  return true;
}

bool CaseJob::StartSuspended(const wchar_t* application, const std::wstring& commandLine,
                             BOOL inherit, DWORD flags, STARTUPINFOW* startup,
                             tool_shared::StartedProcess* process, std::string* error) {
  // The moment the start begins, recorded before the process exists: a kit killed after the
  // process is created and before it is recorded and in the job leaves a process outside the job,
  // which the next run finds by its parent and this moment (EndUnrecordedProcesses).
  std::string problem;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  record_->starting = tool_shared::FileTimeNumber(now);
  if (!WriteRecord(*record_, &problem)) {
    record_->starting = 0;
    *error = problem;
    return false;
  }
  BOOL started = FALSE;
  // Asked again when Wine refuses it with ERROR_INTERNAL_ERROR, as it does now and then on a
  // loaded machine and not when asked again.
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    std::wstring line = commandLine;  // CreateProcessW may write into it
    started =
        CreateProcessW(application, &line[0], nullptr, nullptr, inherit, flags | CREATE_SUSPENDED,
                       nullptr, nullptr, startup, process->Receive());
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
      break;
    }
    if (!started) {
      Sleep(200);
    }
  }
  record_->starting = 0;  // the next write drops it: the process, if any, is recorded then
  if (!started) {
    *error = SystemError(
        "cannot start " + (application != nullptr ? ShownAnsi(application) : "the program"),
        GetLastError());
    return false;
  }
  record_->processes.push_back({process->Id(), tool_shared::CreationTime(process->Process())});
  bool recorded = WriteRecord(*record_, &problem);
  BOOL inJob = FALSE;
  bool assigned = recorded && AssignProcessToJobObject(job_.Get(), process->Process()) &&
                  IsProcessInJob(process->Process(), job_.Get(), &inJob) && inJob;
  if (!assigned) {
    DWORD status = GetLastError();
    TerminateProcess(process->Process(), 1);
    WaitForSingleObject(process->Process(), kEndWaitMs);
    process->Close();
    *error = !recorded ? problem
                       : SystemError(
                             "cannot put a process in the kit's job (is run-cases running "
                             "inside a job of a system that does not nest jobs?)",
                             status == 0 ? ERROR_ACCESS_DENIED : status);
    return false;
  }
  return true;
}

bool CaseJob::Start(const wchar_t* application, const std::wstring& commandLine, BOOL inherit,
                    DWORD flags, STARTUPINFOW* startup, tool_shared::StartedProcess* process,
                    std::string* error) {
  if (!StartSuspended(application, commandLine, inherit, flags, startup, process, error)) {
    return false;
  }
  ResumeThread(process->Thread());
  return true;
}

bool CaseJob::Holds(DWORD processId) const {
  // Before the job is made nothing is in it; IsProcessInJob is never asked with a null job,
  // which would answer for any job at all.
  if (!job_.IsValid()) {
    return false;
  }
  KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  BOOL inJob = FALSE;
  return process.IsValid() && IsProcessInJob(process.Get(), job_.Get(), &inJob) && inJob;
}

std::vector<DWORD> CaseJob::ProcessIds() const {
  // The list as the system writes it: two counts, then the ids, with room for far more processes
  // than a case starts (a job with more still reports how many). The ids are copied out of the
  // bytes, not read through ProcessIdList[i]: that array is declared with one element, and the
  // compiler may take the bound at its word and read only the first id.
  const size_t kIdsAt = offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList);
  const size_t kRoom = 256;
  alignas(ULONG_PTR) unsigned char buffer[kIdsAt + kRoom * sizeof(ULONG_PTR)] = {};
  std::vector<DWORD> processes;
  BOOL asked = QueryInformationJobObject(job_.Get(), JobObjectBasicProcessIdList, buffer,
                                         sizeof buffer, nullptr);
  if (!asked && GetLastError() != ERROR_MORE_DATA) {
    return processes;
  }
  DWORD assigned = 0;
  DWORD listed = 0;
  std::memcpy(&assigned,
              buffer + offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, NumberOfAssignedProcesses),
              sizeof assigned);
  std::memcpy(&listed, buffer + offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, NumberOfProcessIdsInList),
              sizeof listed);
  for (DWORD i = 0; i < listed && i < kRoom; ++i) {
    ULONG_PTR id = 0;
    std::memcpy(&id, buffer + kIdsAt + i * sizeof id, sizeof id);
    processes.push_back(static_cast<DWORD>(id));
  }
  if (assigned > listed && processes.empty()) {
    processes.push_back(0);  // some, unnamed: still waited for
  }
  return processes;
}

std::vector<manager_processes::ProgramProcess> CaseJob::ProcessesBesideManagers(
    const std::string& kitsManager) const {
  std::vector<manager_processes::ProgramProcess> left;
  std::vector<manager_processes::ManagerWindow> windows = manager_processes::ManagerWindows();
  for (DWORD id : ProcessIds()) {
    bool hasWindow = false;
    for (const auto& window : windows) {
      hasWindow = hasWindow || window.processId == id;
    }
    std::string program = id != 0 ? manager_processes::ProgramOfProcess(id) : std::string();
    if (!hasWindow && !manager_processes::SameProgram(program, kitsManager)) {
      left.push_back({id, program});
    }
  }
  return left;
}

bool CaseJob::EndProcesses(std::string* error) {
  std::vector<DWORD> ended = ProcessIds();
  if (!ended.empty()) {
    TerminateJobObject(job_.Get(), 1);
  }
  DWORD waited = 0;
  for (; !ProcessIds().empty(); waited += kPollMs) {
    if (waited > kEndWaitMs) {
      *error = "the processes of the case did not end within " + std::to_string(kEndWaitMs / 1000) +
               " s of being ended";
      return false;
    }
    Sleep(kPollMs);
  }
  // A process that has ended may keep its window a moment longer.
  for (waited = 0;; waited += kPollMs) {
    bool left = false;
    for (const auto& window : manager_processes::ManagerWindows()) {
      for (DWORD id : ended) {
        left = left || window.processId == id;
      }
    }
    if (!left) {
      return true;
    }
    if (waited > kEndWaitMs) {
      *error = "a manager window of the case stays after its process was ended";
      return false;
    }
    Sleep(kPollMs);
  }
}

void CaseJob::EndProcessesNow() {
  if (job_.IsValid()) {
    TerminateJobObject(job_.Get(), 1);
  }
}

bool ForeignManager(const CaseJob& job, const std::string& kitsManager, std::string* message) {
  for (DWORD waited = 0;; waited += kPollMs) {
    bool settled = false;
    if (!ForeignManagerNow(job, kitsManager, &settled, message)) {
      return false;
    }
    if (settled || waited > kSettleMs) {
      return true;
    }
    Sleep(kPollMs);
  }
}

void WaitForLeftManagers(const CaseJob& job, const std::string& kitsManager,
                         unsigned long long since) {
  auto startedSince = [since](DWORD processId) {
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process.IsValid() && tool_shared::CreationTime(process.Get()) >= since;
  };
  for (DWORD waited = 0; waited <= kEndWaitMs; waited += kPollMs) {
    bool left = false;
    for (const auto& window : manager_processes::ManagerWindows()) {
      left = left || startedSince(window.processId);
    }
    for (const auto& holder : MarkHolders(job, kitsManager)) {
      left = left || startedSince(holder.processId);
    }
    if (!left) {
      return;
    }
    Sleep(kPollMs);
  }
}

namespace {

// How long after the recorded moment a process the kit began to start may have been created (the
// start is asked three times at most, 200 ms apart, on a loaded machine), and how much earlier its
// creation time may read than the moment the kit took just before.
const unsigned long long kStartingBound = 30ull * 10000000ull;
const unsigned long long kClockSlack = 1ull * 10000000ull;

unsigned long long CreationTimeOf(DWORD processId) {
  KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  return process.IsValid() ? tool_shared::CreationTime(process.Get()) : 0;
}

}  // namespace

void EndUnrecordedProcesses(const RunRecord& left, std::vector<std::string>* lines) {
  const DWORD kit = left.kit.processId;
  // A process that holds the kit's id now and began before a child did is that child's parent
  // (not the kit itself, which has ended, though a handle may keep its times readable).
  unsigned long long holderCreated = kit != GetCurrentProcessId() ? CreationTimeOf(kit) : 0;
  if (holderCreated == left.kit.created) {
    holderCreated = 0;
  }
  for (const manager_processes::ListedProcess& listed : manager_processes::ListedProcesses()) {
    if (listed.parentId != kit || listed.processId == GetCurrentProcessId()) {
      continue;
    }
    unsigned long long created = CreationTimeOf(listed.processId);
    bool recorded = false;
    for (const RecordedProcess& process : left.processes) {
      recorded = recorded || (process.processId == listed.processId && process.created == created);
    }
    if (created == 0 || created < left.kit.created || recorded ||
        (holderCreated != 0 && holderCreated <= created)) {
      continue;  // gone, older than the run, already ended, or another process's child
    }
    // Created while the run was starting a process (it held the id then), and whose parent has
    // not held the id since: the process it was starting.
    bool starting = left.starting != 0 && created + kClockSlack >= left.starting &&
                    created <= left.starting + kStartingBound;
    std::string program;
    if (starting && EndRecordedProcess({listed.processId, created}, &program)) {
      lines->push_back("ended process " + std::to_string(listed.processId) + " (" +
                       ProgramText(program) + ") that it started");
    } else if (!starting) {
      lines->push_back("kept process " + std::to_string(listed.processId) + " (" +
                       ProgramText(manager_processes::ProgramOfProcess(listed.processId)) +
                       "), whose parent had that run's process id " + std::to_string(kit) +
                       " but which its record does not list: end it (taskkill /PID " +
                       std::to_string(listed.processId) + " /F) if it is one the run left");
    }
  }
}

bool EndRecordedProcess(const RecordedProcess& recorded, std::string* program) {
  KernelHandle process(
      OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                  recorded.processId));
  if (!process.IsValid() || WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT ||
      tool_shared::CreationTime(process.Get()) != recorded.created) {
    return false;
  }
  *program = manager_processes::ProgramOfProcess(recorded.processId);
  TerminateProcess(process.Get(), 1);
  WaitForSingleObject(process.Get(), kEndWaitMs);
  return true;
}

}  // namespace run_cases
