// The manager's windows and processes on Windows (see manager_processes.h).
#include "manager_processes.h"

#include <blapi.h>
#include <code_page_text.h>
#include <owned_handle.h>
#include <paths.h>
#include <process_times.h>
#include <tlhelp32.h>

namespace manager_processes {
namespace {

// A process's program as the system holds it; "" when it does not tell.
std::string ImageName(HANDLE process) {
  std::wstring path(32768, L'\0');  // the longest path the system has
  DWORD size = static_cast<DWORD>(path.size());
  if (process == nullptr || !QueryFullProcessImageNameW(process, 0, &path[0], &size)) {
    return std::string();
  }
  path.resize(size);
  return tool_shared::AnsiNameFromWide(path);
}

// A manager window with its process and that process's program (null and empty for no window).
ManagerWindow Described(HWND window) {
  DWORD processId = 0;
  if (window != nullptr) {
    GetWindowThreadProcessId(window, &processId);
  }
  return {window, processId, window != nullptr ? ProgramOfProcess(processId) : std::string()};
}

}  // namespace

std::vector<ManagerWindow> ManagerWindows() {
  std::vector<ManagerWindow> windows;
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, MANAGER_WINDOW_CLASS, nullptr)) != nullptr) {
    windows.push_back(Described(window));
  }
  return windows;
}

std::string ProgramOfProcess(DWORD processId) {
  KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process.IsValid()) {
    return "";
  }
  return ImageName(process.Get());
}

bool SameProgram(const std::string& left, const std::string& right) {
  // A '?' is no character of a file's name: it stands for one the ANSI code page lacks, so such a
  // program is no program the ANSI text names (nor the same as another such).
  if (left.find('?') != std::string::npos || right.find('?') != std::string::npos) {
    return false;
  }
  // Through the wide calls: the ANSI ones hand back the system's "best fit" of a name the code
  // page lacks, which may be another file's name (a fullwidth letter made plain).
  std::wstring leftPath = tool_shared::FullPath(tool_shared::WideFromCodePage(CP_ACP, left));
  std::wstring rightPath = tool_shared::FullPath(tool_shared::WideFromCodePage(CP_ACP, right));
  // The file system's comparison: ordinal without regard to case, never a linguistic one.
  return CompareStringOrdinal(leftPath.data(), static_cast<int>(leftPath.size()), rightPath.data(),
                              static_cast<int>(rightPath.size()), TRUE) == CSTR_EQUAL;
}

std::vector<ListedProcess> ListedProcesses() {
  std::vector<ListedProcess> processes;
  // A failed snapshot is INVALID_HANDLE_VALUE, not null: its owner has a closer of its own.
  FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) {
    return processes;
  }
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.Get(), &entry); more;
       more = Process32Next(snapshot.Get(), &entry)) {
    processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  }
  return processes;
}

std::vector<ProgramProcess> ProcessesOfProgram(const std::string& path) {
  std::vector<ProgramProcess> processes;
  for (const ListedProcess& listed : ListedProcesses()) {
    if (listed.processId == GetCurrentProcessId()) {
      continue;
    }
    std::string program = ProgramOfProcess(listed.processId);
    if (!program.empty() && SameProgram(program, path)) {
      processes.push_back({listed.processId, program});
    }
  }
  return processes;
}

DWORD EndProcess(DWORD processId, UINT exitCode, DWORD waitMilliseconds) {
  KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process.IsValid()) {
    DWORD error = GetLastError();
    // A process that has already gone can no longer be opened: that is the wanted end.
    return error == ERROR_INVALID_PARAMETER ? 0 : error;
  }
  if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) {
    return 0;
  }
  if (!TerminateProcess(process.Get(), exitCode)) {
    DWORD error = GetLastError();
    // It may have ended between the wait and the call.
    if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) {
      return 0;
    }
    return error;
  }
  DWORD waited = WaitForSingleObject(process.Get(), waitMilliseconds);
  return waited == WAIT_OBJECT_0 ? 0 : waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError();
}

ManagerWindow FoundManagerWindow() { return Described(FindWindowA(MANAGER_WINDOW_CLASS, nullptr)); }

WatchedProcess::WatchedProcess(DWORD processId)
    : process_(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)),
      processId_(processId) {}

bool WatchedProcess::Exited(DWORD waitMilliseconds, DWORD* exitCode) const {
  if (!process_.IsValid() ||
      WaitForSingleObject(process_.Get(), waitMilliseconds) != WAIT_OBJECT_0) {
    return false;
  }
  DWORD code = 0;
  *exitCode = GetExitCodeProcess(process_.Get(), &code) ? code : 0;
  return true;
}

std::string WatchedProcess::Program() const {
  return process_.IsValid() ? ImageName(process_.Get()) : std::string();
}

ProcessAge AgeOfProcess(DWORD processId) {
  ProcessAge age{false, 0, 0, 0, 0, 0, 0, 0, 0};
  KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  unsigned long long createdTicks =
      process.IsValid() ? tool_shared::CreationTime(process.Get()) : 0;
  FILETIME created = tool_shared::FileTimeOf(createdTicks);
  FILETIME local, now;
  SYSTEMTIME start;
  if (createdTicks == 0 || !FileTimeToLocalFileTime(&created, &local) ||
      !FileTimeToSystemTime(&local, &start)) {
    age.error = GetLastError();
    return age;
  }
  GetSystemTimeAsFileTime(&now);
  unsigned long long nowTicks = tool_shared::FileTimeNumber(now);
  // A start a little ahead of the clock (adjusted meanwhile) counts as none yet.
  unsigned long long ran = nowTicks > createdTicks ? nowTicks - createdTicks : 0;
  age.known = true;
  age.year = start.wYear;
  age.month = start.wMonth;
  age.day = start.wDay;
  age.hour = start.wHour;
  age.minute = start.wMinute;
  age.second = start.wSecond;
  age.runningSeconds = ran / 10000000ULL;
  return age;
}

std::vector<DWORD> OwnChildProcesses() {
  DWORD parentId = GetCurrentProcessId();
  std::vector<DWORD> children;
  for (const ListedProcess& listed : ListedProcesses()) {
    if (listed.parentId == parentId && listed.processId != parentId) {
      children.push_back(listed.processId);
    }
  }
  return children;
}

}  // namespace manager_processes
