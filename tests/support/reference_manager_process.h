// Drives tools/reference-manager from a test in another process: starts it as the library starts
// it, waits for its window, ends it by its process id and reads its log. Windows only.
//
// The program lies beside the test program: both are built into the same folder.
#pragma once

#include <windows.h>

#include "owned_handle.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// The full path of reference-manager.exe: the one in the folder of the running program, or the
// one the environment variable BLAPI_REFERENCE_MANAGER names (a manager of the other
// architecture, say).
std::string ReferenceManagerPath();

class ReferenceManagerProcess {
 public:
  ReferenceManagerProcess() = default;
  // Ends the process if it still runs.
  ~ReferenceManagerProcess();
  ReferenceManagerProcess(const ReferenceManagerProcess&) = delete;
  ReferenceManagerProcess& operator=(const ReferenceManagerProcess&) = delete;

  // Starts the program as the library does: CreateProcessA with the program's path as the
  // application name and `switches` alone as the command line (" -d -v", or ""), none of this
  // process's handles inherited and null standard handles (STARTF_USESTDHANDLES), so the manager
  // holds none of the test program's streams. With no `environment`, the child inherits this
  // process's environment as it stands; otherwise it gets that environment with the given
  // variables added or replaced. False when the process could not be created; LastError() then
  // says why.
  bool Start(const EnvironmentVariables& environment = {}, const std::string& switches = "");
  DWORD LastError() const { return lastError_; }

  // A top-level window of the manager's class owned by this process, once one exists; null when
  // none has appeared within `timeout` or the process has ended first.
  HWND WaitForWindow(std::chrono::milliseconds timeout) const;
  // Whether the process has ended within `timeout`.
  bool WaitForExit(std::chrono::milliseconds timeout) const;
  bool IsRunning() const;
  // Ends the process by its id with TerminateProcess and waits for it to be gone.
  void Terminate();

  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_.Get(); }
  // STILL_ACTIVE while it runs.
  DWORD ExitCode() const;

 private:
  void Close();

  KernelHandle process_;
  DWORD id_ = 0;
  DWORD lastError_ = 0;
};

// The top-level window of the manager's class that belongs to process `processId`, or null.
HWND FindManagerWindowOf(DWORD processId);

// The ids of the processes, other than this one, that own a top-level window of the manager's
// class (a test's in-process scripted window does not count).
std::vector<DWORD> ManagerWindowProcesses();

// Ends the process with TerminateProcess and waits up to 5 s for it to be gone; false when it could
// not be opened (it has gone already) or not be ended.
bool EndProcess(DWORD processId);

// Ends every process that owns a manager window, and every other process running
// reference-manager.exe (one that never created its window, say), except this process; waits
// until each has gone. Returns how many were ended. For a fixture's set-up and tear-down.
int EndManagerProcesses();

// Puts this process into a job that ends every process in it when this process ends, however
// it ends; the processes it starts from then on, the library's launches included, join the job.
// A manager left running would otherwise outlive a test program that crashed, and keep ctest
// waiting on the output it inherited. False when the job could not be set up.
bool EndChildProcessesWithThisProcess();

// Sets an environment variable of this process for the length of a scope, so that a manager the
// library starts inherits it; the variable's earlier value, or its absence, comes back after.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

// A file name in the temporary folder that no other call of this process has given; the file is
// not created.
std::string UniqueTemporaryPath(const std::string& stem);

// One line of the manager's log: "<event> name=value ... name=[value with blanks]".
struct ManagerLogLine {
  std::string event;
  std::map<std::string, std::string> fields;

  // The field's value, or "" when the line has no such field.
  std::string Field(const std::string& name) const;
  DWORD Pid() const;
  unsigned long long Qpc() const;
};

ManagerLogLine ParseManagerLogLine(const std::string& line);

// The whole file as it stands (empty when it does not exist), and its lines parsed.
std::string ReadTextFile(const std::string& path);
std::vector<ManagerLogLine> ReadManagerLog(const std::string& path);

// The lines of one event, in order; `processId` 0 takes those of every process.
std::vector<ManagerLogLine> LogLinesOf(const std::vector<ManagerLogLine>& log,
                                       const std::string& event, DWORD processId = 0);

// Waits until the log holds a line of `event` from `processId` (0: any); false at the timeout.
bool WaitForLogLine(const std::string& path, const std::string& event, DWORD processId,
                    std::chrono::milliseconds timeout);
