// The native build's answer (see manager_processes.h): the stand-in the tools link against has no
// processes, and no windows besides those a test creates for the library. A manager window of the
// stand-in is found as the library finds it, and named as of one process, kStandInProcessId;
// nothing else is found, and no process can be ended.
#include "manager_processes.h"

#include <blapi.h>

namespace manager_processes {
namespace {

// The stand-in's windows belong to no process: each is named as of this one.
constexpr DWORD kStandInProcessId = 4;

}  // namespace

std::vector<ManagerWindow> ManagerWindows() {
  ManagerWindow found = FoundManagerWindow();
  return found.window != nullptr ? std::vector<ManagerWindow>{found} : std::vector<ManagerWindow>{};
}

std::string ProgramOfProcess(DWORD) { return ""; }

std::vector<ProgramProcess> ProcessesOfProgram(const std::string&) { return {}; }

bool SameProgram(const std::string& left, const std::string& right) { return left == right; }

// No process can be opened here: the answer a process that cannot be opened gives.
DWORD EndProcess(DWORD, UINT, DWORD) { return ERROR_ACCESS_DENIED; }

ManagerWindow FoundManagerWindow() {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  return {window, window != nullptr ? kStandInProcessId : 0, ""};
}

// No process of the native build can be opened, nor asked, nor listed.
WatchedProcess::WatchedProcess(DWORD processId) : processId_(processId) {}

bool WatchedProcess::Exited(DWORD, DWORD*) const { return false; }

std::string WatchedProcess::Program() const { return ""; }

ProcessAge AgeOfProcess(DWORD) { return {false, 0, 0, 0, 0, 0, 0, 0, ERROR_ACCESS_DENIED}; }

std::vector<DWORD> OwnChildProcesses() { return {}; }

std::vector<ListedProcess> ListedProcesses() { return {}; }

}  // namespace manager_processes
