/*
 * Starts, watches and ends manager processes, and reads the logs they write. A
 * ReferenceManagerProcess owns at most one process, while the free functions find managers
 * system-wide by window class or program name, whoever started them. Waits for a window or a log
 * line poll until a deadline. Environment changes reach a manager either through the block given
 * to Start or through ScopedEnvironmentVariable objects alive at that moment. Log text passes from
 * ReadTextFile through the line parser to the filter by event and process.
 */
#include "support/reference_manager_process.h"
#include "support/test_process.h"

#include "blapi.h"
#include "support/windows_handles.h"

#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

const char kProgramName[] = "reference-manager.exe";

// How often the waits look again: short beside the manager's own times, which are 100 ms or more.
const std::chrono::milliseconds kPollInterval(5);

// Windows treats environment names as equal regardless of case, so "Path" and "PATH" must be one
// key; the same order sorts the finished block.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return _stricmp(a.c_str(), b.c_str()) < 0;
  }
};

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return _stricmp(a.c_str(), b.c_str()) == 0;
}

std::string FolderOfThisProgram() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means that the path was cut short; it is dropped rather than used as a
  // wrong folder.
  std::string full(path, length < MAX_PATH ? length : 0);
  size_t slash = full.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

// This process's environment with `changes` applied, as the block CreateProcessA takes:
// "NAME=value" texts sorted by name regardless of case, ended by an empty text.
std::string EnvironmentBlockWith(const EnvironmentVariables& changes) {
  std::map<std::string, std::string, NoCaseLess> entries;
  LPCH block = GetEnvironmentStringsA();
  if (block != nullptr) {
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
      // A name may begin with '=' (the shell's per-drive folders); the separator comes after it.
      const char* equals = std::strchr(entry + 1, '=');
      if (equals != nullptr) {
        // The entry "=C:=C:\work" is split at its second '=', into the name "=C:" and the value
        // "C:\work".
        entries[std::string(entry, equals)] = equals + 1;
      }
    }
    FreeEnvironmentStringsA(block);
  }
  for (const auto& change : changes) {
    // Assigning to an existing key would keep its old spelling. Erasing it first lets a change
    // named "PATH" replace "Path" in name as well as in value.
    entries.erase(change.first);
    entries[change.first] = change.second;
  }
  std::string result;
  for (const auto& entry : entries) {
    result += entry.first + "=" + entry.second;
    result += '\0';
  }
  // Each entry brought its own zero, and this one ends the block: A=1 and B=2 give "A=1\0B=2\0\0".
  result += '\0';
  return result;
}

struct WindowSearch {
  DWORD processId;  // 0: any process
  std::vector<std::pair<HWND, DWORD>> found;
};

BOOL CALLBACK CollectManagerWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (_stricmp(className, MANAGER_WINDOW_CLASS) != 0) {
    // TRUE asks EnumWindows to go on; it is returned for a match too, so that all matching windows
    // are collected.
    return TRUE;
  }
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (search->processId == 0 || owner == search->processId) {
    search->found.emplace_back(window, owner);
  }
  return TRUE;
}

std::vector<std::pair<HWND, DWORD>> ManagerWindows(DWORD processId) {
  WindowSearch search{processId, {}};
  // EnumWindows makes its callbacks before it returns, so passing the address of a local is
  // enough.
  EnumWindows(CollectManagerWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::set<DWORD> ProcessesRunningTheReferenceManager() {
  std::set<DWORD> ids;
  FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) {
    return ids;
  }
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.Get(), &entry); more;
       more = Process32Next(snapshot.Get(), &entry)) {
    std::string image = entry.szExeFile;
    size_t slash = image.find_last_of("\\/");
    if (slash != std::string::npos) {
      // Only the last part of the name is compared, so an entry that carries a folder matches as
      // well as a bare file name.
      image = image.substr(slash + 1);
    }
    if (EqualsIgnoringCase(image, kProgramName)) {
      ids.insert(entry.th32ProcessID);
    }
  }
  return ids;
}

}  // namespace

std::string ReferenceManagerPath() {
  const char* chosen = std::getenv("BLAPI_REFERENCE_MANAGER");
  // A variable that is set but empty counts as not set.
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen)
                                              : FolderOfThisProgram() + kProgramName;
}

ReferenceManagerProcess::~ReferenceManagerProcess() {
  // The process must be ended before its handle is closed, since Terminate works through that
  // handle.
  Terminate();
  Close();
}

bool ReferenceManagerProcess::Start(const EnvironmentVariables& environment,
                                    const std::string& switches) {
  // A second Start replaces the first process: the old one is ended before its handle is given up.
  Terminate();
  Close();
  std::string path = ReferenceManagerPath();
  std::string block = EnvironmentBlockWith(environment);
  // CreateProcessA may write into the command line it is given, so it gets a copy of its own.
  std::vector<char> commandLine(switches.begin(), switches.end());
  commandLine.push_back('\0');
  // Launched as the library launches the manager: no inherited handles and three null standard
  // handles, which the flags say are meant. Under Wine, inheritance off alone still hands the
  // child this program's standard streams, which a manager outliving a test would hold open.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_SHOWDEFAULT;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nullptr;
  startup.hStdError = nullptr;
  PROCESS_INFORMATION info = {};
  // With no changes the null block makes the child inherit this program's environment as it is
  // now. Otherwise the block built above holds that same environment plus the changes.
  BOOL created = StartTestProcess(path.c_str(), commandLine.data(), FALSE, NORMAL_PRIORITY_CLASS,
                                  environment.empty() ? nullptr : &block[0], &startup, &info);
  if (!created) {
    lastError_ = GetLastError();
    return false;
  }
  CloseHandle(info.hThread);
  // Holding the process handle keeps Windows from giving the process id to another process, so
  // searches by that id stay correct until Close.
  process_ = KernelHandle(info.hProcess);
  id_ = info.dwProcessId;
  lastError_ = 0;
  return true;
}

HWND ReferenceManagerProcess::WaitForWindow(std::chrono::milliseconds timeout) const {
  if (!process_.IsValid()) {
    return nullptr;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The window is looked for before the deadline is checked, so even a timeout of 0 gets one
    // look. A process that has exited ends the wait early.
    HWND window = FindManagerWindowOf(id_);
    if (window != nullptr) {
      return window;
    }
    if (!IsRunning() || std::chrono::steady_clock::now() >= deadline) {
      return nullptr;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool ReferenceManagerProcess::WaitForExit(std::chrono::milliseconds timeout) const {
  if (!process_.IsValid()) {
    // With no process held there is nothing to wait for, which counts as having exited.
    return true;
  }
  return WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

bool ReferenceManagerProcess::IsRunning() const {
  // A process handle becomes signalled when the process ends, so a wait of 0 ms that times out
  // means it still runs.
  return process_.IsValid() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

void ReferenceManagerProcess::Terminate() {
  if (IsRunning()) {
    TerminateProcess(process_.Get(), 1);
    // TerminateProcess only begins the ending; the wait, of 5 s at most, lets callers usually find
    // the process gone.
    WaitForSingleObject(process_.Get(), 5000);
  }
}

DWORD ReferenceManagerProcess::ExitCode() const {
  DWORD code = 0;
  // No process and a failed query both read as 0. A process still running reads as STILL_ACTIVE
  // (259), so wait for the exit before relying on the code.
  if (!process_.IsValid() || !GetExitCodeProcess(process_.Get(), &code)) {
    return 0;
  }
  return code;
}

void ReferenceManagerProcess::Close() {
  process_.Close();
  id_ = 0;
}

HWND FindManagerWindowOf(DWORD processId) {
  auto windows = ManagerWindows(processId);
  // With several windows this is the first that EnumWindows reported; a processId of 0 accepts a
  // window of any process, this one included.
  return windows.empty() ? nullptr : windows.front().first;
}

std::vector<DWORD> ManagerWindowProcesses() {
  // The set lists a process once even when it has several manager windows.
  std::set<DWORD> ids;
  for (const auto& window : ManagerWindows(0)) {
    // A test program may own a window of the manager's class itself, and callers that end the
    // listed processes must not end it.
    if (window.second != GetCurrentProcessId()) {
      ids.insert(window.second);
    }
  }
  return std::vector<DWORD>(ids.begin(), ids.end());
}

bool EndProcess(DWORD processId) {
  // SYNCHRONIZE is needed for the wait below; PROCESS_TERMINATE alone would not allow it.
  KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId));
  if (!process.IsValid()) {
    return false;  // gone already
  }
  bool ended = TerminateProcess(process.Get(), 1) != 0;
  WaitForSingleObject(process.Get(), 5000);
  return ended;
}

int EndManagerProcesses() {
  int ended = 0;
  // A few rounds, since a process may be starting while the first is under way.
  for (int round = 0; round < 5; ++round) {
    // Two searches complement each other: the program name finds a manager that has no window yet,
    // and the window class finds one running under another file name.
    std::set<DWORD> ids = ProcessesRunningTheReferenceManager();
    for (DWORD id : ManagerWindowProcesses()) {
      ids.insert(id);
    }
    // The search by name does not leave out this process, so it is removed here before anything is
    // ended.
    ids.erase(GetCurrentProcessId());
    // An empty round finishes the work; the limit of five keeps a process that cannot be ended
    // from holding the loop forever.
    if (ids.empty()) {
      break;
    }
    for (DWORD id : ids) {
      ended += EndProcess(id) ? 1 : 0;
    }
  }
  return ended;
}

bool EndChildProcessesWithThisProcess() {
  // The handle stays open for the rest of the process on purpose: its closing at exit is what
  // ends the job's processes.
  static const HANDLE job = [] {
    // This initialiser runs once per program, so later calls return the first outcome, without a
    // second job and without retrying a failure.
    HANDLE created = CreateJobObjectA(nullptr, nullptr);
    if (created == nullptr) {
      return created;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(created, GetCurrentProcess())) {
      // At this point the job holds no process, so closing it ends nothing.
      CloseHandle(created);
      return static_cast<HANDLE>(nullptr);
    }
    // This process is now in the job, and the processes it creates join it by default.
    return created;
  }();
  return job != nullptr;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  // A size of 0 leaves it to the last error to tell whether the variable was absent, so a code
  // left by an earlier call must be cleared.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableA(name_.c_str(), nullptr, 0);
  hadValue_ = size != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  if (size != 0) {
    std::vector<char> old(size);
    DWORD length = GetEnvironmentVariableA(name_.c_str(), old.data(), size);
    // The size asked for counts the ending zero and the length copied does not: "abc" gives 4,
    // then 3. A length that does not fit means the value grew in between, and nothing is kept.
    oldValue_.assign(old.data(), length < size ? length : 0);
  }
  SetEnvironmentVariableA(name_.c_str(), value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  // A null value removes the variable, which differs from leaving it empty. Objects for the same
  // name must be destroyed in reverse order of creation, or an older value is overwritten by a
  // newer one.
  SetEnvironmentVariableA(name_.c_str(), hadValue_ ? oldValue_.c_str() : nullptr);
}

std::string UniqueTemporaryPath(const std::string& stem) {
  static std::atomic<unsigned> counter{0};
  char folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathA(sizeof folder, folder);
  std::string base = (length > 0 && length < sizeof folder) ? std::string(folder, length) : "";
  // The process id separates programs running at once and the counter separates calls within one:
  // the first call in process 120 with the stem "run" ends in "run-120-0". No file is created.
  return base + stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(counter++);
}

std::string ManagerLogLine::Field(const std::string& name) const {
  auto field = fields.find(name);
  return field == fields.end() ? std::string() : field->second;
}

DWORD ManagerLogLine::Pid() const {
  // A line without a pid field reads as 0, because strtoul finds no digits in the empty text.
  return static_cast<DWORD>(std::strtoul(Field("pid").c_str(), nullptr, 10));
}

unsigned long long ManagerLogLine::Qpc() const {
  return std::strtoull(Field("qpc").c_str(), nullptr, 10);
}

ManagerLogLine ParseManagerLogLine(const std::string& text) {
  ManagerLogLine line;
  // For "start pid=12 text=[a b]" the event is "start", then pid becomes "12" and text becomes "a
  // b". A line without a blank is all event, and the loop is skipped.
  size_t at = text.find(' ');
  line.event = text.substr(0, at);
  while (at != std::string::npos && at < text.size()) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) {
      break;
    }
    size_t equals = text.find('=', at);
    if (equals == std::string::npos) {
      break;
    }
    std::string name = text.substr(at, equals - at);
    if (equals + 1 < text.size() && text[equals + 1] == '[') {
      // A value in brackets may hold blanks and brackets; it runs to the line's last ']'.
      size_t close = text.rfind(']');
      if (close == std::string::npos || close <= equals) {
        // With no closing bracket after the '=', the value is the rest of the line.
        close = text.size();
      }
      line.fields[name] = text.substr(equals + 2, close - equals - 2);
      break;
    }
    size_t end = text.find(' ', equals);
    line.fields[name] = text.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
    // After the last field this is npos, which ends the loop.
    at = end;
  }
  return line;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty text, so a log that does not exist yet reads as
  // one without lines.
  text << file.rdbuf();
  return text.str();
}

std::vector<ManagerLogLine> ReadManagerLog(const std::string& path) {
  std::vector<ManagerLogLine> lines;
  std::istringstream text(ReadTextFile(path));
  std::string line;
  while (std::getline(text, line)) {
    // The file is read in binary mode, so a carriage return is still there and would otherwise
    // become part of the last field.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      lines.push_back(ParseManagerLogLine(line));
    }
  }
  return lines;
}

std::vector<ManagerLogLine> LogLinesOf(const std::vector<ManagerLogLine>& log,
                                       const std::string& event, DWORD processId) {
  std::vector<ManagerLogLine> matching;
  for (const ManagerLogLine& line : log) {
    if (line.event == event && (processId == 0 || line.Pid() == processId)) {
      matching.push_back(line);
    }
  }
  return matching;
}

bool WaitForLogLine(const std::string& path, const std::string& event, DWORD processId,
                    std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The whole log is read again each time, so a matching line written before the call counts
    // too. Use a log of the test's own, or a process id, to tell a new line from an old one.
    if (!LogLinesOf(ReadManagerLog(path), event, processId).empty()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}
