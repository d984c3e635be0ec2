#include "case_run.h"

#include "ansi_text.h"
#include "case_job.h"
#include "checks.h"
#include "journal.h"
#include "program_line.h"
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
// How long the program the kit ends may take to be gone.
const DWORD kEndWaitMs = 10000;
// How long the kit waits for the window of a manager it starts (manager = running) at most.
const DWORD kWindowWaitMs = 30000;

const char kStoppedMessage[] = "stopped (Ctrl+C)";

SRWLOCK g_settingsTurn = SRWLOCK_INIT;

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

// The folder of run-cases.exe, which "{kit}" stands for in an expand: value.
std::string KitFolder(const KitPaths& paths) {
  return tool_shared::FolderOf(paths.referenceManager);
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

// CaseJob::Start in the same turn: no process of the case starts after the stop.
bool StartUnlessStopped(CaseJob& job, const wchar_t* application, const std::wstring& commandLine,
                        BOOL inherit, DWORD flags, STARTUPINFOW* startup,
                        tool_shared::StartedProcess* process, std::string* error) {
  SettingsTurn turn;
  if (StopRequested()) {
    *error = kStoppedMessage;
    return false;
  }
  return job.Start(application, commandLine, inherit, flags, startup, process, error);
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

struct ProgramRun {
  bool started = false;
  bool timedOut = false;
  bool stopped = false;
  DWORD exitCode = 0;
  std::string error;
  // wait = job: the processes still running beside the managers when the time ran out, then ended.
  std::vector<manager_processes::ProgramProcess> left;
};

// wait = job: after the program, until no process but the managers is left in the job, while the
// program's time lasts (counted from `start`). What is left when it runs out is ended.
void WaitForProgramsLeft(const KitPaths& paths, LARGE_INTEGER start, DWORD timeoutMs,
                         CaseJob& job, ProgramRun* run) {
  const DWORD kPollMs = 50;
  for (;;) {
    std::vector<manager_processes::ProgramProcess> left =
        job.ProcessesBesideManagers(paths.referenceManager);
    if (left.empty()) {
      return;
    }
    double waitedMs = SecondsSince(start) * 1000;
    if (waitedMs >= timeoutMs) {
      run->timedOut = true;
      run->left = left;
      for (const auto& process : left) {
        manager_processes::EndProcess(process.processId, 1, kEndWaitMs);
      }
      return;
    }
    DWORD rest = static_cast<DWORD>(timeoutMs - waitedMs);
    if (WaitForSingleObject(StopEvent(), rest < kPollMs ? rest : kPollMs) == WAIT_OBJECT_0) {
      run->stopped = true;
      return;
    }
  }
}

ProgramRun RunProgram(const std::wstring& commandLine, const std::string& outputPath,
                      DWORD timeoutMs, bool waitsForJob, const KitPaths& paths, CaseJob& job) {
  ProgramRun run;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  FileHandle output(CreateFileA(outputPath.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  // Reported before anything else is opened: the next call would clear the error.
  if (!output.IsValid()) {
    run.error = SystemError("cannot create " + outputPath, GetLastError());
    return run;
  }
  FileHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.IsValid() ? input.Get() : nullptr;
  startup.hStdOutput = output.Get();
  startup.hStdError = output.Get();
  tool_shared::StartedProcess process;
  if (!StartUnlessStopped(job, nullptr, commandLine, TRUE, 0, &startup, &process, &run.error)) {
    return run;
  }
  run.started = true;
  HANDLE waits[] = {process.Process(), StopEvent()};
  DWORD waited = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
  if (waited != WAIT_OBJECT_0) {
    run.timedOut = waited == WAIT_TIMEOUT;
    run.stopped = !run.timedOut;
    // The program first; the managers it started are ended with the rest of the job afterwards.
    TerminateProcess(process.Process(), 1);
    WaitForSingleObject(process.Process(), kEndWaitMs);
  } else if (waitsForJob) {
    WaitForProgramsLeft(paths, start, timeoutMs, job, &run);
  }
  GetExitCodeProcess(process.Process(), &run.exitCode);
  return run;
}

std::string ExitText(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, code > 0xFFFF ? "0x%08lX" : "%lu",
                static_cast<unsigned long>(code));
  return text;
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

// The file a program's output goes to: output.txt for the case's one program, output-N.txt for
// the Nth of its runs (a number, so that the kit's files in a case folder of the longest allowed
// path stay openable whatever the run's name).
std::string OutputPath(const CaseProgram& program, size_t index, const KitPaths& paths) {
  return paths.caseFolder +
         (program.name.empty() ? std::string("\\output.txt")
                               : "\\output-" + std::to_string(index + 1) + ".txt");
}

// The program's command line: the command line's program, or its own (run.NAME.program, "{case}"
// and "{kit}" put in, found as CreateProcessW finds a program named without a folder), then its
// arguments.
std::wstring ProgramCommandLine(const CaseProgram& program, const KitPaths& paths,
                                const std::wstring& commandLine) {
  std::wstring line = commandLine;
  if (!program.program.empty()) {
    std::string path = tool_shared::ReplaceAll(WithCaseFolder(program.program, paths.caseFolder),
                                               "{kit}", KitFolder(paths));
    line = ProgramLine({WideFromAnsi(path)});
  }
  if (!program.args.empty()) {
    line += L" " + WideFromAnsi(WithCaseFolder(program.args, paths.caseFolder));
  }
  return line;
}

// The failures of a program that ran, or could not start: its start, its time, its exit status
// and its output's checks, each led by the program's name when it has one.
Failures ProgramFailures(const CaseProgram& program, const ProgramRun& run, DWORD timeoutSeconds,
                         const std::string& output) {
  Failures failures;
  if (!run.started) {
    failures.push_back(run.error);
  } else if (run.timedOut && run.left.empty()) {
    // The other checks still run: what the program did before it was ended may say why. Its
    // exit status is the kit's (it ended the program), so expect.exit is not checked.
    failures.push_back("timed out after " + std::to_string(timeoutSeconds) +
                       " s; the program was ended");
  } else {
    if (run.timedOut) {
      std::string left;
      for (const auto& process : run.left) {
        left += (left.empty() ? "" : ", ") + std::to_string(process.processId) + " (" +
                (process.program.empty() ? "program unknown" : process.program) + ")";
      }
      failures.push_back("timed out after " + std::to_string(timeoutSeconds) +
                         " s waiting for the processes the program left (wait = job): " + left +
                         "; they were ended");
    }
    if (program.checksExit && run.exitCode != program.expectedExit) {
      failures.push_back("expected exit " + ExitText(program.expectedExit) + ", got " +
                         ExitText(run.exitCode));
    }
  }
  if (run.started) {
    for (const std::string& failure : CheckProgramOutput(program, output)) {
      failures.push_back(failure);
    }
  }
  if (!program.name.empty()) {
    for (std::string& failure : failures) {
      failure = program.name + ": " + failure;
    }
  }
  return failures;
}

// What the case's programs did: their outputs and failures, whether one ran and whether the user
// stopped the run during one.
struct ProgramsRun {
  bool anyStarted = false;
  bool stopped = false;
};

// The case's programs in order. One that fails ends the chain unless it says after-failure =
// go-on; the programs after it are named as not run, and their output files of an earlier run in
// a kept folder removed.
ProgramsRun RunPrograms(const Case& entry, const KitPaths& paths, const std::wstring& commandLine,
                        CaseJob& job, CaseResult* result, Failures* message) {
  ProgramsRun ran;
  std::vector<CaseProgram> programs = entry.Programs();
  std::string failedName;
  std::string notRun;
  for (size_t i = 0; i < programs.size(); ++i) {
    const CaseProgram& program = programs[i];
    std::string outputPath = OutputPath(program, i, paths);
    if (!failedName.empty() || ran.stopped) {
      DeleteFileA(outputPath.c_str());
      notRun += (notRun.empty() ? "" : ", ") + program.name;
      continue;
    }
    DWORD seconds = program.timeoutSeconds != 0 ? program.timeoutSeconds : entry.timeoutSeconds;
    ProgramRun run = RunProgram(ProgramCommandLine(program, paths, commandLine), outputPath,
                                seconds * 1000, program.waitsForJob, paths, job);
    std::string output = WithoutCarriageReturns(ReadText(outputPath));
    if (run.started) {
      result->outputs.push_back({program.name, output});
    }
    ran.anyStarted = ran.anyStarted || run.started;
    if (run.stopped) {
      ran.stopped = true;
      AddFailure(message, kStoppedMessage);
      continue;
    }
    Failures failures = ProgramFailures(program, run, seconds, output);
    message->insert(message->end(), failures.begin(), failures.end());
    if (!failures.empty() && !program.goesOnAfterFailure) {
      failedName = program.name;
    }
  }
  if (!notRun.empty() && !failedName.empty()) {
    AddFailure(message, "not run, since " + failedName + " failed: " + notRun);
  }
  return ran;
}

}  // namespace

SettingsTurn::SettingsTurn() { AcquireSRWLockExclusive(&g_settingsTurn); }

SettingsTurn::~SettingsTurn() { ReleaseSRWLockExclusive(&g_settingsTurn); }

void RequestStop() { SetEvent(StopEvent()); }

bool StopRequested() { return WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0; }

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
    ran = RunPrograms(entry, paths, commandLine, job, &result, &message);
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
