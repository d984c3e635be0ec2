// The manager as a set of processes, as the tools that are not the library see it: the windows
// of the manager's class with their processes and programs, the processes of one program, and
// ending one of them. blctl and the case runner share this; the library itself never looks past
// the one window FindWindowA gives. The Windows build implements it in
// manager_processes_win32.cpp; the native build, whose stand-in models only the library's calls,
// in manager_processes_host.cpp, where nothing is found and nothing can be ended.
#pragma once

#include <owned_handle.h>
#include <windows.h>

#include <string>
#include <vector>

namespace manager_processes {

// One top-level window of the manager's class, its process and that process's program (empty
// when the system does not tell it).
struct ManagerWindow {
  HWND window;
  DWORD processId;
  std::string program;
};

// Every top-level window of the manager's class, in the system's order: the first is the one
// FindWindowA gives, and so the one the library talks to.
std::vector<ManagerWindow> ManagerWindows();

// The full path of a process's program, or "" when the process cannot be asked (it has ended,
// or belongs to another user). The programs' paths here are read by the wide calls and given in
// the ANSI code page with '?' for a character it lacks, never a look-alike of it.
std::string ProgramOfProcess(DWORD processId);

// The ids of the processes other than this one whose program is `path` (compared as full paths,
// without regard to case), with their program as the system gives it.
struct ProgramProcess {
  DWORD processId;
  std::string program;
};
std::vector<ProgramProcess> ProcessesOfProgram(const std::string& path);

// The processes of `program` that own none of `windows`: copies that run without a manager window
// (whatever started them: a start whose window never came, or a copy started by hand).
std::vector<ProgramProcess> CopiesWithoutWindow(const std::string& program,
                                                const std::vector<ManagerWindow>& windows);

// Whether two programs' paths name the same file (full paths, without regard to case); never for
// a path with a '?', a character the ANSI code page lacks.
bool SameProgram(const std::string& left, const std::string& right);

// Ends the process `processId` with `exitCode` and waits up to `waitMilliseconds` for it to be
// gone. 0 when it is gone (or was already), else the system's error (ERROR_TIMEOUT when it did
// not end in time).
DWORD EndProcess(DWORD processId, UINT exitCode, DWORD waitMilliseconds);

// The window the library talks to, found as the library finds it (FindWindowA of the manager's
// class), with its process and program; `window` null (and the process 0) when there is none.
ManagerWindow FoundManagerWindow();

// A process opened to be watched (SYNCHRONIZE and limited query access, which a process of the
// other architecture grants as well): whether it has exited, with its exit code. Opened when
// first seen, it keeps the process's exit code readable after the process has gone. Closed at
// the end of its scope. Nothing is opened on the native build.
class WatchedProcess {
 public:
  WatchedProcess() = default;
  explicit WatchedProcess(DWORD processId);

  bool IsOpen() const { return process_.IsValid(); }
  DWORD Id() const { return processId_; }

  // Whether the process has exited, waiting up to `waitMilliseconds` for it; `exitCode` then
  // holds its exit code. False for a process that was not opened.
  bool Exited(DWORD waitMilliseconds, DWORD* exitCode) const;

  // The full path of its program, through the handle held (so also after it has exited); "" when
  // the system does not tell it (yet: a process that has only just been created may not).
  std::string Program() const;

 private:
  KernelHandle process_;
  DWORD processId_ = 0;
};

// When a process started, in local time, and for how long it has run; known false (with the
// system's error) when it cannot be asked.
struct ProcessAge {
  bool known;
  unsigned year, month, day, hour, minute, second;  // local time of the start
  unsigned long long runningSeconds;
  DWORD error;
};
ProcessAge AgeOfProcess(DWORD processId);

// The processes whose parent is this process (one the library started from it, say), in the
// system's order; empty when the processes cannot be listed.
std::vector<DWORD> OwnChildProcesses();

// Every process the system lists now, with its parent's id, in the system's order; empty when the
// processes cannot be listed.
struct ListedProcess {
  DWORD processId;
  DWORD parentId;
};
std::vector<ListedProcess> ListedProcesses();

}  // namespace manager_processes
