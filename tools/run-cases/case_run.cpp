#include "case_run.h"

#include <manager_processes.h>
#include <platform/owned_handle.h>
#include <whole_file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace run_cases {
namespace {

const char kManagerPrefix[] = "BLAPI_REFMGR_";
const char kCaseLogVariable[] = "BLAPI_CASE_LOG";
const char kManagerFileName[] = "reference-manager.exe";
// How long a manager the kit ends may take to be gone, and its window with it.
const DWORD kEndWaitMs = 10000;
// How long the kit waits for the window of a manager it starts (manager = running) at most.
const DWORD kWindowWaitMs = 30000;

HANDLE StopEvent() {
  // Made on first use, from the main thread before the console handler is installed.
  static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

double SecondsSince(LARGE_INTEGER start) {
  LARGE_INTEGER now;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// The file's text, or "" when it cannot be read (no output or log was written).
std::string ReadText(const std::string& path) {
  return tool_shared::ReadWholeFile(path).value_or(std::string());
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process ids of the log's "start pid=<n>" lines: every copy that started for the case,
// wherever its program lies.
std::set<DWORD> StartedProcesses(const std::string& log) {
  std::set<DWORD> ids;
  const std::string marker = "start pid=";
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    if (at == 0 || log[at - 1] == '\n') {
      ids.insert(static_cast<DWORD>(std::strtoul(log.c_str() + at + marker.size(), nullptr, 10)));
    }
  }
  ids.erase(0);
  return ids;
}

std::set<DWORD> RunningReferenceManagers(const std::string& kitsManager, const std::string& log) {
  std::set<DWORD> ids;
  for (const auto& process : manager_processes::ProcessesOfProgram(kitsManager)) {
    ids.insert(process.processId);
  }
  for (const auto& window : manager_processes::ManagerWindows()) {
    if (IsReferenceManager(window.program, kitsManager)) {
      ids.insert(window.processId);
    }
  }
  for (DWORD id : StartedProcesses(log)) {
    // Checked again now: a process id is reused once its process has gone.
    if (id != GetCurrentProcessId() &&
        IsReferenceManager(manager_processes::ProgramOfProcess(id), kitsManager)) {
      ids.insert(id);
    }
  }
  return ids;
}

bool ReferenceManagerWindowsLeft(const std::string& kitsManager) {
  for (const auto& window : manager_processes::ManagerWindows()) {
    if (IsReferenceManager(window.program, kitsManager) || window.program.empty()) {
      return true;
    }
  }
  return false;
}

void ClearCaseEnvironment() {
  std::vector<std::string> names;
  LPCH block = GetEnvironmentStringsA();
  if (block != nullptr) {
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
      const char* equals = std::strchr(entry + 1, '=');
      std::string name(entry, equals != nullptr ? equals : entry + std::strlen(entry));
      if (_strnicmp(name.c_str(), kManagerPrefix, sizeof kManagerPrefix - 1) == 0 ||
          _stricmp(name.c_str(), kCaseLogVariable) == 0) {
        names.push_back(name);
      }
    }
    FreeEnvironmentStringsA(block);
  }
  for (const std::string& name : names) {
    SetEnvironmentVariableA(name.c_str(), nullptr);
  }
}

void SetCaseEnvironment(const Case& entry, const std::string& logPath) {
  ClearCaseEnvironment();
  for (const auto& variable : entry.managerVariables) {
    SetEnvironmentVariableA((kManagerPrefix + variable.first).c_str(), variable.second.c_str());
  }
  SetEnvironmentVariableA("BLAPI_REFMGR_LOG", logPath.c_str());
  SetEnvironmentVariableA(kCaseLogVariable, logPath.c_str());
}

std::string StoredPath(const Case& entry, const KitPaths& paths) {
  switch (entry.path) {
    case PathChoice::kReference:
      return paths.referenceManager;
    case PathChoice::kMissing:
      return paths.caseFolder + "\\no-such-manager.exe";
    case PathChoice::kFolder:
      return paths.caseFolder;
    case PathChoice::kLiteral:
      return entry.literalPath;
    case PathChoice::kNone:
      break;
  }
  return "";
}

bool StoreCaseSettings(const Case& entry, const KitPaths& paths, std::string* error) {
  StoredValue path = entry.path == PathChoice::kNone ? StoredValue::Absent()
                                                     : StoredValue::Text(StoredPath(entry, paths));
  LONG status = WriteStoredValue(PathSetting(), path);
  for (int i = 0; i < kListeners && status == ERROR_SUCCESS; ++i) {
    status = WriteStoredValue(ListenerSetting(i), entry.listeners[i]);
  }
  if (status != ERROR_SUCCESS) {
    *error = "cannot store the case's settings (system error " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

// CreateProcessA, asked again when Wine refuses it with ERROR_INTERNAL_ERROR, as it does now and
// then on a loaded machine and not when asked again.
BOOL Start(const char* application, std::string commandLine, BOOL inherit, DWORD flags,
           STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    std::string line = commandLine;  // CreateProcessA may write into it
    started = CreateProcessA(application, &line[0], nullptr, nullptr, inherit, flags, nullptr,
                             nullptr, startup, process);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
      break;
    }
    if (!started) {
      Sleep(200);
    }
  }
  return started;
}

// The case's manager = running: started as a user starts it, holding none of the kit's
// handles and detached from its console (so it keeps no pipe of the caller open), then waited
// for until its window exists.
bool StartManagerForCase(const KitPaths& paths, DWORD timeoutMs, std::string* error) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process = {};
  if (!Start(paths.referenceManager.c_str(), "\"" + paths.referenceManager + "\"", FALSE,
             DETACHED_PROCESS, &startup, &process)) {
    *error = "cannot start " + paths.referenceManager + " (system error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  KernelHandle processHandle(process.hProcess);
  KernelHandle thread(process.hThread);
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  DWORD limit = timeoutMs < kWindowWaitMs ? timeoutMs : kWindowWaitMs;
  while (SecondsSince(start) * 1000 < limit && !StopRequested()) {
    for (const auto& window : manager_processes::ManagerWindows()) {
      if (window.processId == process.dwProcessId) {
        return true;
      }
    }
    if (WaitForSingleObject(processHandle.Get(), 20) == WAIT_OBJECT_0) {
      *error = "the reference manager started for the case ended before its window appeared";
      return false;
    }
  }
  *error = "the reference manager started for the case showed no window within " +
           std::to_string(limit / 1000) + " s";
  return false;
}

struct ProgramRun {
  bool started = false;
  bool timedOut = false;
  bool stopped = false;
  DWORD exitCode = 0;
  std::string error;
};

ProgramRun RunProgram(const std::string& commandLine, const std::string& outputPath,
                      DWORD timeoutMs) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  FileHandle output(CreateFileA(outputPath.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  FileHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!output.IsValid()) {
    run.error =
        "cannot create " + outputPath + " (system error " + std::to_string(GetLastError()) + ")";
    return run;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.IsValid() ? input.Get() : nullptr;
  startup.hStdOutput = output.Get();
  startup.hStdError = output.Get();
  PROCESS_INFORMATION process = {};
  if (!Start(nullptr, commandLine, TRUE, 0, &startup, &process)) {
    run.error = "cannot start the program (system error " + std::to_string(GetLastError()) + ")";
    return run;
  }
  run.started = true;
  KernelHandle processHandle(process.hProcess);
  KernelHandle thread(process.hThread);
  HANDLE waits[] = {processHandle.Get(), StopEvent()};
  DWORD waited = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
  if (waited != WAIT_OBJECT_0) {
    run.timedOut = waited == WAIT_TIMEOUT;
    run.stopped = !run.timedOut;
    // The program itself is the kit's to end; the managers it started are ended afterwards.
    TerminateProcess(processHandle.Get(), 1);
    WaitForSingleObject(processHandle.Get(), kEndWaitMs);
  }
  GetExitCodeProcess(processHandle.Get(), &run.exitCode);
  return run;
}

std::string ExitText(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, code > 0xFFFF ? "0x%08lX" : "%lu",
                static_cast<unsigned long>(code));
  return text;
}

void AddFailure(std::string* message, const std::string& failure) {
  *message += (message->empty() ? "" : "; ") + failure;
}

void CheckTexts(const char* where, const std::vector<std::string>& texts,
                const std::string& haystack, std::string* message) {
  for (const std::string& text : texts) {
    if (haystack.find(text) == std::string::npos) {
      AddFailure(message, std::string(where) + " lacks \"" + text + "\"");
    }
  }
}

void CheckListeners(const Case& entry, std::string* message) {
  for (int i = 0; i < kListeners; ++i) {
    if (!entry.checksListener[i]) {
      continue;
    }
    StoredValue found;
    LONG status = 0;
    std::string name = ListenerSetting(i).name;
    if (!ReadStoredValue(ListenerSetting(i), &found, &status)) {
      AddFailure(message,
                 "cannot read listener " + name + " (system error " + std::to_string(status) + ")");
    } else if (found != entry.expectedListener[i]) {
      AddFailure(message, "expected listener " + name + " " + entry.expectedListener[i].Describe() +
                              ", found " + found.Describe());
    }
  }
}

}  // namespace

void RequestStop() { SetEvent(StopEvent()); }

bool StopRequested() { return WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0; }

bool IsReferenceManager(const std::string& program, const std::string& kitsManager) {
  return !program.empty() && (manager_processes::SameProgram(program, kitsManager) ||
                              _stricmp(FileNameOf(program).c_str(), kManagerFileName) == 0);
}

bool EndReferenceManagers(const std::string& kitsManager, const std::string& log,
                          std::string* error) {
  // Rounds, since a manager ended may have been starting another (a restart in the middle).
  for (int round = 0; round < 5; ++round) {
    std::set<DWORD> ids = RunningReferenceManagers(kitsManager, log);
    if (ids.empty()) {
      break;
    }
    for (DWORD id : ids) {
      DWORD result = manager_processes::EndProcess(id, 1, kEndWaitMs);
      if (result != 0 && round == 4) {
        *error = "cannot end the reference manager of process " + std::to_string(id) +
                 " (system error " + std::to_string(result) + ")";
        return false;
      }
    }
  }
  // A process that has ended may keep its window a moment longer.
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  while (ReferenceManagerWindowsLeft(kitsManager)) {
    if (SecondsSince(start) * 1000 > kEndWaitMs) {
      *error = "a reference manager's window stays after its process was ended";
      return false;
    }
    Sleep(20);
  }
  return true;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  // The C run-time's rules: backslashes are literal unless a quote follows them.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != '\r') {
      result += c;
    }
  }
  return result;
}

CaseResult RunCase(const Case& entry, const KitPaths& paths, const std::string& commandLine) {
  CaseResult result;
  std::string logPath = paths.caseFolder + "\\manager.log";
  std::string outputPath = paths.caseFolder + "\\output.txt";
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);

  std::string problem;
  bool ready = EndReferenceManagers(paths.referenceManager, "", &problem);
  DeleteFileA(logPath.c_str());
  ready = ready && StoreCaseSettings(entry, paths, &problem);
  SetCaseEnvironment(entry, logPath);
  DWORD timeoutMs = entry.timeoutSeconds * 1000;
  ready = ready && (!entry.managerRunning || StartManagerForCase(paths, timeoutMs, &problem));

  ProgramRun run;
  if (ready) {
    std::string line = commandLine;
    if (!entry.args.empty()) {
      line += " " + entry.args;
    }
    run = RunProgram(line, outputPath, timeoutMs);
  }
  result.seconds = SecondsSince(start);
  ClearCaseEnvironment();

  result.output = WithoutCarriageReturns(ReadText(outputPath));
  std::string message;
  if (!ready) {
    AddFailure(&message, problem);
  } else if (!run.started) {
    AddFailure(&message, run.error);
  } else if (run.stopped) {
    AddFailure(&message, "stopped (Ctrl+C)");
  } else if (run.timedOut) {
    AddFailure(&message, "timed out after " + std::to_string(entry.timeoutSeconds) +
                             " s; the program was ended");
  } else {
    if (entry.checksExit && run.exitCode != entry.expectedExit) {
      AddFailure(&message, "expected exit " + ExitText(entry.expectedExit) + ", got " +
                               ExitText(run.exitCode));
    }
    CheckTexts("output", entry.expectedOutput, result.output, &message);
    // Read now, before the managers are ended: what the case saw.
    CheckTexts("log", entry.expectedLog, WithoutCarriageReturns(ReadText(logPath)), &message);
    CheckListeners(entry, &message);
  }

  std::string endError;
  if (!EndReferenceManagers(paths.referenceManager, ReadText(logPath), &endError)) {
    AddFailure(&message, endError);
  }
  result.log = WithoutCarriageReturns(ReadText(logPath));
  result.passed = message.empty();
  result.message = message;
  return result;
}

}  // namespace run_cases
