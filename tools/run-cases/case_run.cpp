#include "case_run.h"

#include "ansi_text.h"
#include "case_job.h"
#include "case_programs.h"
#include "case_stop.h"
#include "checks.h"
#include "journal.h"
#include "system_error.h"

#include <file_writer.h>
#include <manager_processes.h>
#include <owned_handle.h>
#include <paths.h>
#include <reference_manager_contract.h>
#include <text_parts.h>
#include <untrusted_text.h>
#include <whole_file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace run_cases {
namespace {

constexpr auto& kManagerPrefix = reference_manager::kVariablePrefix;
constexpr auto& kCaseLogVariable = reference_manager::kCaseLogVariable;
// How long the kit waits for the window of a manager it starts (manager = running) at most.
const DWORD kWindowWaitMs = 30000;

// Uses the performance counter, so a change of the system clock during a run alters neither a
// timeout nor a reported time.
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

void ClearCaseEnvironment() {
  std::vector<std::string> names;
  LPCH block = GetEnvironmentStringsA();
  if (block != nullptr) {
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
      const char* equals = std::strchr(entry + 1, '=');
      std::string name(entry, equals != nullptr ? equals : entry + std::strlen(entry));
      if (_strnicmp(name.c_str(), kManagerPrefix, sizeof kManagerPrefix - 1) == 0 ||
          _stricmp(name.c_str(), kCaseLogVariable) == 0 ||
          _stricmp(name.c_str(), reference_manager::kStartedByVariable) == 0) {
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
  SetEnvironmentVariableA(reference_manager::kLogVariable, logPath.c_str());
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
    case PathChoice::kTyped:
      break;
  }
  return "";
}

bool StoreCaseSettings(const Case& entry, const KitPaths& paths, std::string* error) {
  StoredValue path = entry.path == PathChoice::kNone ? StoredValue::Absent()
                     : entry.path == PathChoice::kTyped
                         ? entry.typedPath.For(KitFolder(paths))
                         : StoredValue::Text(StoredPath(entry, paths));
  LONG status = WriteStoredValue(PathSetting(), path);
  for (int i = 0; i < kListeners && status == ERROR_SUCCESS; ++i) {
    status = WriteStoredValue(ListenerSetting(i), entry.listeners[i].For(KitFolder(paths)));
  }
  if (status != ERROR_SUCCESS) {
    *error = SystemError("cannot store the case's settings", static_cast<DWORD>(status));
    return false;
  }
  return true;
}

// The case's settings, in their turn and only while the run goes on: once it is asked to stop,
// the user's may have been put back already (a console close), and nothing is stored over them.
bool StoreUnlessStopped(const Case& entry, const KitPaths& paths, std::string* error) {
  SettingsTurn turn;
  if (StopRequested()) {
    *error = kStoppedMessage;
    return false;
  }
  return StoreCaseSettings(entry, paths, error);
}

// The case's manager = running: started as a user starts it, holding none of the kit's
// handles and detached from its console (so it keeps no pipe of the caller open), then waited
// for until its window exists.
bool StartManagerForCase(const KitPaths& paths, DWORD timeoutMs, CaseJob& job, std::string* error) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  tool_shared::StartedProcess process;
  std::wstring manager = WideFromAnsi(paths.referenceManager);
  // In this manager's environment only: it logs by=kit, and the program, started later, does not
  // inherit the variable.
  SetEnvironmentVariableA(reference_manager::kStartedByVariable, reference_manager::kStartedByKit);
  bool started = StartUnlessStopped(job, manager.c_str(), L"\"" + manager + L"\"", FALSE,
                                    DETACHED_PROCESS, &startup, &process, error);
  SetEnvironmentVariableA(reference_manager::kStartedByVariable, nullptr);
  if (!started) {
    return false;
  }
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  DWORD limit = timeoutMs < kWindowWaitMs ? timeoutMs : kWindowWaitMs;
  while (SecondsSince(start) * 1000 < limit && !StopRequested()) {
    for (const auto& window : manager_processes::ManagerWindows()) {
      if (window.processId == process.Id()) {
        return true;
      }
    }
    if (WaitForSingleObject(process.Process(), 20) == WAIT_OBJECT_0) {
      *error = "the reference manager started for the case ended before its window appeared";
      return false;
    }
  }
  *error = "the reference manager started for the case showed no window within " +
           std::to_string(limit / 1000) + " s";
  return false;
}

using Failures = std::vector<std::string>;

void AddFailure(Failures* failures, const std::string& failure) { failures->push_back(failure); }

void CheckTexts(const char* where, const std::vector<std::string>& texts,
                const std::string& haystack, Failures* message) {
  for (const std::string& text : texts) {
    if (haystack.find(text) == std::string::npos) {
      AddFailure(message, std::string(where) + " lacks \"" + text + "\"");
    }
  }
}

void CheckListeners(const Case& entry, const KitPaths& paths, Failures* message) {
  for (int i = 0; i < kListeners; ++i) {
    if (!entry.checksListener[i]) {
      continue;
    }
    StoredValue found;
    LONG status = 0;
    std::string name = ListenerSetting(i).name;
    if (!ReadStoredValue(ListenerSetting(i), &found, &status)) {
      AddFailure(message, SystemError("cannot read listener " + name, static_cast<DWORD>(status)));
    } else if (found != entry.expectedListener[i].For(KitFolder(paths))) {
      AddFailure(message, "expected listener " + name + " " +
                              entry.expectedListener[i].For(KitFolder(paths)).Describe() +
                              ", found " + tool_shared::UntrustedText(found.Describe()));
    }
  }
}

}  // namespace

std::string KitFolder(const KitPaths& paths) {
  return tool_shared::FolderOf(paths.referenceManager);
}

std::string JoinedFailures(const std::vector<std::string>& failures) {
  std::string joined;
  for (const std::string& failure : failures) {
    joined += (joined.empty() ? "" : "; ") + failure;
  }
  return joined;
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

CaseResult RunCase(const Case& entry, const KitPaths& paths, const std::wstring& commandLine,
                   CaseJob& job) {
  CaseResult result;
  std::string logPath = paths.caseFolder + "\\manager.log";
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);

  std::string problem;
  bool ready = true;
  // A log of an earlier run kept in the folder (--keep) would be read as this case's.
  if (!DeleteFileA(logPath.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    problem = SystemError("cannot remove the earlier " + logPath, GetLastError());
    ready = false;
  }
  ready = ready && StoreUnlessStopped(entry, paths, &problem);
  SetCaseEnvironment(entry, logPath);
  DWORD timeoutMs = entry.timeoutSeconds * 1000;
  ready = ready && (!entry.managerRunning || StartManagerForCase(paths, timeoutMs, job, &problem));

  Failures message;
  ProgramsRun ran;
  if (!ready) {
    AddFailure(&message, problem);
  } else {
    ran = RunPrograms(entry, paths, commandLine, job, &result.outputs, &message);
  }
  result.seconds = SecondsSince(start);
  ClearCaseEnvironment();

  // The case's other checks, when a program ran and the run was not stopped. After a time-out
  // too: what the programs did before the kit ended them may say why.
  if (ran.anyStarted && !ran.stopped) {
    // Read now, before the managers are ended: what the case saw.
    std::string log = WithoutCarriageReturns(ReadText(logPath));
    CheckTexts("log", entry.expectedLog, log, &message);
    CheckListeners(entry, paths, &message);
    for (const std::string& failure : CheckAfterRun(entry, log, paths.caseFolder)) {
      AddFailure(&message, failure);
    }
  }

  std::string endError;
  if (!job.EndProcesses(&endError)) {
    AddFailure(&message, endError);
  }
  result.log = WithoutCarriageReturns(ReadText(logPath));
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::string journalPath = paths.caseFolder + "\\journal.json";
  // The writer's own error, taken when its call failed: read after its handle had closed, the
  // thread's last error could be another call's.
  DWORD written = tool_shared::WriteWholeFile(
      WideFromAnsi(journalPath), JournalDocument(result.log, start.QuadPart, frequency.QuadPart));
  if (written == 0) {
    result.journalPath = journalPath;
  } else {
    AddFailure(&message, SystemError("cannot write " + journalPath, written));
  }
  result.passed = message.empty();
  result.failures = message;
  result.message = JoinedFailures(message);
  return result;
}

}  // namespace run_cases
