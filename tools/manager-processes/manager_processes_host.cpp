// The native build's answer (see manager_processes.h): the stand-in the tools link against has no
// processes and no windows besides the library's, so nothing is found here.
#include "manager_processes.h"

namespace manager_processes {

std::vector<ManagerWindow> ManagerWindows() { return {}; }

std::string ProgramOfProcess(DWORD) { return ""; }

std::vector<ProgramProcess> ProcessesOfProgram(const std::string&) { return {}; }

bool SameProgram(const std::string& left, const std::string& right) { return left == right; }

// No process can be opened here: the answer a process that cannot be opened gives.
DWORD EndProcess(DWORD, UINT, DWORD) { return ERROR_ACCESS_DENIED; }

ManagerWindow FoundManagerWindow() { return {nullptr, 0, ""}; }

bool RestrictDllSearch() { return false; }

// No process of the native build can be opened, nor asked, nor listed.
WatchedProcess::WatchedProcess(DWORD processId) : processId_(processId) {}

bool WatchedProcess::Exited(DWORD, DWORD*) const { return false; }

ProcessAge AgeOfProcess(DWORD) { return {false, 0, 0, 0, 0, 0, 0, 0, ERROR_ACCESS_DENIED}; }

std::vector<DWORD> ChildProcesses(DWORD) { return {}; }

}  // namespace manager_processes
