#include "case_programs.h"

#include "ansi_text.h"
#include "case_job.h"
#include "case_stop.h"
#include "checks.h"
#include "program_line.h"
#include "system_error.h"

#include <manager_processes.h>
#include <owned_handle.h>
#include <text_parts.h>
#include <whole_file.h>

#include <cstdio>

namespace run_cases {
namespace {

// How long a program the kit ends may take to be gone.
const DWORD kEndWaitMs = 10000;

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
void WaitForProgramsLeft(const KitPaths& paths, ULONGLONG start, DWORD timeoutMs, CaseJob& job,
                         ProgramRun* run) {
  const DWORD kPollMs = 50;
  for (;;) {
    std::vector<manager_processes::ProgramProcess> left =
        job.ProcessesBesideManagers(paths.referenceManager);
    if (left.empty()) {
      return;
    }
    ULONGLONG waitedMs = GetTickCount64() - start;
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
  ULONGLONG start = GetTickCount64();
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

// The file a program's output goes to: output.txt for the case's one program, output-N.txt for
// the Nth of its runs (a number, so that the kit's files in a case folder of the longest allowed
// path stay openable whatever the run's name).
std::string OutputPath(const CaseProgram& program, size_t index, const KitPaths& paths) {
  return paths.caseFolder + (program.name.empty()
                                 ? std::string("\\output.txt")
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
std::vector<std::string> ProgramFailures(const CaseProgram& program, const ProgramRun& run,
                                         DWORD timeoutSeconds, const std::string& output) {
  std::vector<std::string> failures;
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

}  // namespace

ProgramsRun RunPrograms(const Case& entry, const KitPaths& paths, const std::wstring& commandLine,
                        CaseJob& job, std::vector<ProgramOutput>* outputs,
                        std::vector<std::string>* message) {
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
    std::string output =
        WithoutCarriageReturns(tool_shared::ReadWholeFile(outputPath).value_or(std::string()));
    if (run.started) {
      outputs->push_back({program.name, output});
    }
    ran.anyStarted = ran.anyStarted || run.started;
    if (run.stopped) {
      ran.stopped = true;
      message->push_back(kStoppedMessage);
      continue;
    }
    std::vector<std::string> failures = ProgramFailures(program, run, seconds, output);
    message->insert(message->end(), failures.begin(), failures.end());
    if (!failures.empty() && !program.goesOnAfterFailure) {
      failedName = program.name;
    }
  }
  if (!notRun.empty() && !failedName.empty()) {
    message->push_back("not run, since " + failedName + " failed: " + notRun);
  }
  return ran;
}

}  // namespace run_cases
