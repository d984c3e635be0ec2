// Everything a case starts, in one job object that the kit alone holds: the case's program, the
// managers the kit starts and, since a child inherits its parent's job, the managers the program
// starts through BLAPI. The job ends its processes when the kit's handle to it closes
// (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), so a kit that is killed takes them with it; at a case's
// end the kit ends them itself. A process is started suspended, written into the run record with
// its creation time, put in the job and only then resumed: none runs unrecorded or outside the
// job. The record says beforehand that a start begins, so that a kit killed between the creation
// and the record leaves a suspended process that the next run can still find and end. The job is
// also how the kit tells its managers from a user's own: a manager outside it is not the kit's,
// whatever its program is called, and the kit never ends it.
#pragma once

#include "run_record.h"

#include <manager_processes.h>
#include <owned_handle.h>
#include <started_process.h>

#include <windows.h>

#include <string>
#include <vector>

namespace run_cases {

class CaseJob {
 public:
  explicit CaseJob(RunRecord* record) : record_(record) {}

  // Makes the job and checks that a process can be put in it: a suspended copy of the kit is
  // started, put in it and ended before it runs. False with a message when the system does not
  // nest jobs and the kit runs in one (as on many CI systems).
  bool Create(std::string* error);

  // CreateProcessW (with `flags`; the program's path and arguments may hold any character), the
  // process suspended until it is recorded and in the job. False with a message; the process has
  // then been ended.
  bool Start(const wchar_t* application, const std::wstring& commandLine, BOOL inherit, DWORD flags,
             STARTUPINFOW* startup, tool_shared::StartedProcess* process, std::string* error);

  // Whether the process `processId` runs in the job.
  bool Holds(DWORD processId) const;

  // The processes in the job other than its managers (a process of `kitsManager`'s program, or
  // one with a window of the manager's class): what a program that started copies of itself or
  // other programs left running. Each with its program ("" when the system does not tell it).
  std::vector<manager_processes::ProgramProcess> ProcessesBesideManagers(
      const std::string& kitsManager) const;

  // Ends every process in the job and waits until they are gone and their manager windows with
  // them. False with a message when one stays.
  bool EndProcesses(std::string* error);

  // Ends every process in the job without waiting for them to go: a console close leaves the kit
  // no time for it before the user's settings are put back.
  void EndProcessesNow();

 private:
  std::vector<DWORD> ProcessIds() const;
  bool StartSuspended(const wchar_t* application, const std::wstring& commandLine, BOOL inherit,
                      DWORD flags, STARTUPINFOW* startup, tool_shared::StartedProcess* process,
                      std::string* error);

  KernelHandle job_;  // not inheritable: no program it starts holds it
  RunRecord* record_;
};

// A manager that is not the kit's: a window of the manager's class whose process is not in the
// job, or a process outside it that holds the reference manager's single-instance mark without a
// window. True with a message naming the process, its program and how to end it.
bool ForeignManager(const CaseJob& job, const std::string& kitsManager, std::string* message);

// Waits (a bounded time) while a manager started since `since` (a FILETIME as a number, the
// start of a run that was killed) is still there, with a window or holding the reference
// manager's mark: that run's job is ending it, as its processes go a few seconds after the kill.
// Nothing is ended here: what stays is refused as any manager that is not the kit's.
void WaitForLeftManagers(const CaseJob& job, const std::string& kitsManager,
                         unsigned long long since);

// A run that was killed between creating a process and recording it left that process outside its
// job and its record: it is the process whose parent had the run's id, created from the moment the
// record says the run began to start one, while no later process held that id. Each such process
// is ended; any other process whose parent had that id, created since the run began, that the
// record does not list is kept and named with how to end it. One line each for `*lines`.
void EndUnrecordedProcesses(const RunRecord& left, std::vector<std::string>* lines);

// Ends the recorded process when it still runs with the recorded creation time (a process id is
// reused once its process has gone): true then, with its program in `*program`.
bool EndRecordedProcess(const RecordedProcess& process, std::string* program);

}  // namespace run_cases
