// blapi-selftest.exe: checks, on the machine it runs on, that a BLAPI.dll does what blapi.h says,
// and prints a report that a user can send:
//
//   blapi-selftest.exe [--dll PATH] [--only NAME[,NAME...]] [--list] [--junit FILE] [--slow]
//
// It is a run of the case runner: the cases are selftest.ini beside it, the program they run is
// blapi-selftest-checks.exe beside it, and the manager is the reference manager beside it, so that
// the run takes the case runner's per-user lock, saves the user's settings first and puts them
// back afterwards (after a kill, at the next run of either), holds every process in its job and
// refuses a manager that is not its own. This program adds the machine's facts before the checks,
// the run against the other architecture's manager (the cross run) and what was skipped after.
// Exit status: 0 every check passed, 1 one failed, 2 it could not run (the reason is printed).
#include <code_page_text.h>
#include <command_line.h>
#include <dll_search.h>
#include <output_pipe.h>
#include <owned_handle.h>
#include <started_process.h>
#include <system_error_text.h>
#include <untrusted_text.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine_report.h"

namespace {

const int kAllPassed = 0;
const int kFailed = 1;
const int kCannotRun = 2;

const char kUsage[] =
    "usage: blapi-selftest.exe [--dll PATH] [--only NAME[,NAME...]] [--list] [--junit FILE] "
    "[--slow]\n"
    "  --dll PATH    check this BLAPI.dll (usual: the zip's own, ..\\..\\<arch>\\bin\\BLAPI.dll)\n"
    "  --only NAMES  run only these checks (as --list names them, cross/ ones included)\n"
    "  --list        print the checks' names and run nothing\n"
    "  --junit FILE  also write the results as JUnit XML (the cross run's to FILE-cross.xml)\n"
    "  --slow        also run the checks that wait 120 s\n";

struct Options {
  std::wstring dll;
  std::wstring junit;
  std::vector<std::string> only;  // UTF-8, as the user typed them
  bool list = false;
  bool slow = false;
};

std::string Utf8(const std::wstring& text) { return tool_shared::CodePageFromWide(CP_UTF8, text); }

std::string Shown(const std::wstring& text) {
  return tool_shared::UntrustedText(tool_shared::CodePageFromWide(CP_ACP, text));
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      comma = text.size();
    }
    if (comma > start) {
      parts.push_back(text.substr(start, comma - start));
    }
    start = comma + 1;
  }
  return parts;
}

bool ParseOptions(const std::vector<std::wstring>& args, Options* options, std::string* error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& word = args[i];
    bool takesValue = word == L"--dll" || word == L"--junit" || word == L"--only";
    if (takesValue && i + 1 >= args.size()) {
      *error = Utf8(word) + " needs a value";
      return false;
    }
    if (word == L"--dll") {
      options->dll = args[++i];
    } else if (word == L"--junit") {
      options->junit = args[++i];
    } else if (word == L"--only") {
      for (const std::string& name : SplitCommas(Utf8(args[++i]))) {
        options->only.push_back(name);
      }
    } else if (word == L"--list") {
      options->list = true;
    } else if (word == L"--slow") {
      options->slow = true;
    } else {
      *error = "unknown argument " + tool_shared::UntrustedText(Utf8(word));
      return false;
    }
  }
  return true;
}

std::wstring OwnFolder() {
  std::vector<wchar_t> path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring program(path.data(), length);
  size_t slash = program.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : program.substr(0, slash);
}

std::wstring FullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return path;
  }
  std::vector<wchar_t> buffer(size + 1, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size + 1, buffer.data(), nullptr);
  return length == 0 ? path : std::wstring(buffer.data(), length);
}

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The case file's section names, in its order (ANSI text, as the case runner reads them).
std::vector<std::string> CaseNames(const std::wstring& caseFile) {
  std::vector<wchar_t> buffer(65536, L'\0');
  DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()),
                                                caseFile.c_str());
  std::vector<std::string> names;
  for (DWORD at = 0; at < length && buffer[at] != L'\0';) {
    std::wstring name(&buffer[at]);
    names.push_back(tool_shared::CodePageFromWide(CP_ACP, name));
    at += static_cast<DWORD>(name.size()) + 1;
  }
  return names;
}

bool InGroup(const std::string& name, const char* group) {
  return name.compare(0, std::string(group).size() + 1, std::string(group) + "/") == 0;
}

// The groups that talk to a manager, which the cross run repeats with the other architecture's.
bool CrossRunsIt(const std::string& name) {
  return InGroup(name, "messages") || InGroup(name, "online") || InGroup(name, "app");
}

// One run of a case runner: its arguments and the names it prints its cases under.
struct Run {
  std::wstring runCases;  // the case runner, beside the reference manager it starts
  std::vector<std::string> cases;
  std::string prefix;  // "" or "cross/"
  std::wstring junit;
};

struct Tally {
  int passed = 0;
  int failed = 0;
};

bool StartsWith(const std::string& text, const char* start) {
  return text.compare(0, std::string(start).size(), start) == 0;
}

// The case runner's closing line, "N passed, M failed", which the self-test replaces with its own.
bool IsClosingLine(const std::string& line) {
  size_t at = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    ++at;
  }
  return at > 0 && line.compare(at, 9, " passed, ") == 0 &&
         line.find(" failed") != std::string::npos;
}

// Prints one line of the case runner's output as the report's, counting the results.
void ForwardLine(const std::string& line, const std::string& prefix, Tally* tally) {
  if (IsClosingLine(line)) {
    return;
  }
  if (StartsWith(line, "PASS ")) {
    ++tally->passed;
    std::printf("PASS %s%s\n", prefix.c_str(), line.c_str() + 5);
  } else if (StartsWith(line, "FAIL ")) {
    ++tally->failed;
    std::printf("FAIL %s%s\n", prefix.c_str(), line.c_str() + 5);
  } else {
    // The case runner's own lines, already made printable by its printer.
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
}

std::wstring Quoted(const std::wstring& word) { return L"\"" + word + L"\""; }

// The job that every process the self-test starts runs in: it ends them when the self-test's
// handle to it closes, however the self-test ends.
bool MakeJob(KernelHandle* job) {
  *job->Receive() = CreateJobObjectW(nullptr, nullptr);
  if (!job->IsValid()) {
    return false;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  return SetInformationJobObject(job->Get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) != 0;
}

// Whether the system nests jobs (Windows 8 and later, and Wine), tried rather than judged from
// the version: a suspended copy of the case runner, never resumed, put in one job and then in a
// second. Where it does not, the case runner could not put its processes in its own job inside
// the self-test's, so the self-test leaves it out of one: the case runner's job still holds all
// it starts.
bool SystemNestsJobs(const std::wstring& runCases) {
  KernelHandle outer;
  KernelHandle inner;
  if (!MakeJob(&outer) || !MakeJob(&inner)) {
    return false;
  }
  std::wstring commandLine = Quoted(runCases) + L" --help";
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(runCases.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    return false;
  }
  KernelHandle processHandle(process.hProcess);
  KernelHandle thread(process.hThread);
  bool nests = AssignProcessToJobObject(outer.Get(), process.hProcess) &&
               AssignProcessToJobObject(inner.Get(), process.hProcess);
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  return nests;
}

// Runs the case runner, its standard output read line by line into the report (its standard
// error is the self-test's own); the case runner's exit status, or kCannotRun.
int RunCaseRunner(const Run& run, const std::wstring& caseFile, const std::wstring& checks,
                  const std::wstring& dll, const std::wstring& blctl, HANDLE job, Tally* tally) {
  std::string only;
  for (const std::string& name : run.cases) {
    only += (only.empty() ? "" : ",") + name;
  }
  std::wstring commandLine = Quoted(run.runCases) + L" " + Quoted(caseFile) + L" --only " +
                             Quoted(tool_shared::WideFromCodePage(CP_ACP, only));
  if (!run.junit.empty()) {
    commandLine += L" --junit " + Quoted(run.junit);
  }
  commandLine += L" -- " + Quoted(checks) + L" --dll " + Quoted(dll);
  if (!blctl.empty()) {
    commandLine += L" --blctl " + Quoted(blctl);
  }
  tool_shared::OutputPipe pipe;
  if (!pipe.Open()) {
    std::fprintf(stderr, "blapi-selftest: %s\n",
                 tool_shared::SystemError("cannot make a pipe", GetLastError()).c_str());
    return kCannotRun;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = pipe.WriteEnd();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  tool_shared::StartedProcess process;
  if (!CreateProcessW(run.runCases.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED, nullptr, nullptr, &startup, process.Receive())) {
    std::fprintf(
        stderr, "blapi-selftest: %s\n",
        tool_shared::SystemError("cannot start " + Shown(run.runCases), GetLastError()).c_str());
    return kCannotRun;
  }
  if (job != nullptr && !AssignProcessToJobObject(job, process.Process())) {
    DWORD error = GetLastError();
    TerminateProcess(process.Process(), kCannotRun);
    std::fprintf(stderr, "blapi-selftest: %s\n",
                 tool_shared::SystemError("cannot put the case runner in the self-test's job (is "
                                          "it running inside a job of a system that does not "
                                          "nest jobs?)",
                                          error)
                     .c_str());
    return kCannotRun;
  }
  ResumeThread(process.Thread());
  std::string pending;
  pipe.ReadAll([&](const char* bytes, DWORD count) {
    pending.append(bytes, count);
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      ForwardLine(line, run.prefix, tally);
      pending.erase(0, newline + 1);
    }
  });
  if (!pending.empty()) {
    ForwardLine(pending, run.prefix, tally);
  }
  WaitForSingleObject(process.Process(), INFINITE);
  DWORD exitCode = kCannotRun;
  GetExitCodeProcess(process.Process(), &exitCode);
  return static_cast<int>(exitCode);
}

// "FILE-cross.xml" for "FILE.xml" (and "FILE-cross" for a name without an extension).
std::wstring CrossJunit(const std::wstring& junit) {
  size_t dot = junit.find_last_of(L'.');
  size_t slash = junit.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
    return junit + L"-cross";
  }
  return junit.substr(0, dot) + L"-cross" + junit.substr(dot);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) {
      return true;
    }
  }
  return false;
}

struct Skipped {
  std::string name;
  std::string why;
};

}  // namespace

int main() {
  tool_shared::RestrictDllSearch();
  std::vector<std::wstring> args = tool_shared::CommandLineWords();
  Options options;
  std::string error;
  if (args.size() == 2 && (args[1] == L"--help" || args[1] == L"-h")) {
    std::printf("%s", kUsage);
    return kAllPassed;
  }
  if (!ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "blapi-selftest: %s\n%s", error.c_str(), kUsage);
    return kCannotRun;
  }

  const std::wstring own = OwnFolder();
  const std::wstring arch = tool_shared::WideFromCodePage(CP_ACP, selftest::OwnArchitecture());
  const std::wstring zipBin = FullPath(own + L"\\..\\..\\" + arch + L"\\bin");
  const std::wstring dll = FullPath(options.dll.empty() ? zipBin + L"\\BLAPI.dll" : options.dll);
  const std::wstring caseFile = own + L"\\selftest.ini";
  const std::wstring checks = own + L"\\blapi-selftest-checks.exe";
  const std::wstring other = FullPath(own + L"\\..\\" + selftest::OtherArchitecture());
  const std::wstring otherRunCases = other + L"\\run-cases.exe";

  std::vector<std::string> all = CaseNames(caseFile);
  if (all.empty()) {
    std::fprintf(stderr,
                 "blapi-selftest: %s holds no checks: the self-test's folder is not whole\n",
                 Shown(caseFile).c_str());
    return kCannotRun;
  }
  // blctl loads the BLAPI.dll beside it: the one beside the DLL under test checks that DLL, and
  // is taken where there is one; else the zip's, beside the zip's DLL.
  std::wstring blctl = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"blctl.exe";
  if (!FileExists(blctl)) {
    blctl = zipBin + L"\\blctl.exe";
  }
  bool blctlThere = FileExists(blctl);
  bool crossPossible = selftest::SystemIs64Bit() && FileExists(otherRunCases) &&
                       FileExists(other + L"\\blapi-selftest-checks.exe");

  // Every check by its name in the report, in the order they run; then what is skipped and why.
  Run main;
  main.runCases = own + L"\\run-cases.exe";
  main.junit = options.junit;
  Run cross;
  cross.runCases = otherRunCases;
  cross.prefix = "cross/";
  if (!options.junit.empty()) {
    cross.junit = CrossJunit(options.junit);
  }
  std::vector<Skipped> skipped;
  std::vector<std::string> known;
  auto wanted = [&](const std::string& name) {
    known.push_back(name);
    return options.only.empty() || Contains(options.only, name);
  };
  for (const std::string& name : all) {
    bool slow = InGroup(name, "slow");
    if (wanted(name)) {
      if (slow && !options.slow) {
        skipped.push_back({name, "waits 120 s: only with --slow"});
      } else if (InGroup(name, "tools") && !blctlThere) {
        skipped.push_back({name, "no blctl.exe at " + Shown(blctl)});
      } else {
        main.cases.push_back(name);
      }
    }
    if (CrossRunsIt(name) && wanted("cross/" + name)) {
      if (!selftest::SystemIs64Bit()) {
        skipped.push_back({"cross/" + name, "32-bit Windows has no other architecture"});
      } else if (!crossPossible) {
        skipped.push_back({"cross/" + name, "no self-test folder " + Shown(other) + " beside"});
      } else {
        cross.cases.push_back(name);
      }
    }
  }
  for (const std::string& name : options.only) {
    if (!Contains(known, name)) {
      std::fprintf(stderr, "blapi-selftest: --only: no check %s (--list names them)\n",
                   tool_shared::UntrustedText(name).c_str());
      return kCannotRun;
    }
  }
  if (options.list) {
    for (const std::string& name : known) {
      std::printf("%s\n", name.c_str());
    }
    return kAllPassed;
  }

  selftest::DllFacts facts = selftest::ExamineDll(dll);
  selftest::PrintMachineReport(dll, facts);
  if (!facts.found || !facts.loaded) {
    std::fprintf(stderr, "blapi-selftest: cannot check %s: %s\n", Shown(dll).c_str(),
                 !facts.found
                     ? "there is no such file"
                     : (std::string("a ") + selftest::OwnArchitecture() +
                        " program cannot load it " + tool_shared::SystemErrorNote(facts.loadError))
                           .c_str());
    return kCannotRun;
  }

  KernelHandle job;
  if (!SystemNestsJobs(main.runCases)) {
    std::printf("job: the case runner's own (this system does not nest jobs)\n");
  } else if (!MakeJob(&job)) {
    std::fprintf(
        stderr, "blapi-selftest: %s\n",
        tool_shared::SystemError("cannot make the self-test's job", GetLastError()).c_str());
    return kCannotRun;
  }
  Tally tally;
  int status = kAllPassed;
  for (const Run* run : {&main, &cross}) {
    if (run->cases.empty()) {
      continue;
    }
    int runStatus =
        RunCaseRunner(*run, caseFile, checks, dll, blctlThere ? blctl : L"", job.Get(), &tally);
    if (runStatus != kAllPassed && runStatus != kFailed) {
      std::printf("%d passed, %d failed: the self-test stopped: %s could not run (exit %d)\n",
                  tally.passed, tally.failed, Shown(run->runCases).c_str(), runStatus);
      return kCannotRun;
    }
    if (runStatus == kFailed) {
      status = kFailed;
    }
  }
  std::printf("%d passed, %d failed", tally.passed, tally.failed);
  if (!skipped.empty()) {
    std::printf(", %d skipped", static_cast<int>(skipped.size()));
  }
  std::printf("\n");
  // One line for each reason: the cross run's checks skipped for one reason are many.
  std::vector<std::string> reasons;
  for (const Skipped& s : skipped) {
    if (!Contains(reasons, s.why)) {
      reasons.push_back(s.why);
    }
  }
  for (const std::string& why : reasons) {
    std::string names;
    int count = 0;
    for (const Skipped& s : skipped) {
      if (s.why == why) {
        names += (count++ == 0 ? "" : ", ") + s.name;
      }
    }
    std::printf("  skipped %d (%s): %s\n", count, why.c_str(), names.c_str());
  }
  return tally.failed > 0 ? kFailed : status;
}
