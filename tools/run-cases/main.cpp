// run-cases: runs a client program through a file of cases against the reference manager, each
// from a clean start, and reports each case and a summary (and, on request, JUnit XML).
//
//   run-cases.exe CASES.ini [--only NAME[,NAME...]] [--list] [--junit FILE] [--keep DIR]
//                 -- PROGRAM [ARGS...]
//
// Exit status: 0 every case passed, 1 one failed (or the run was stopped), 2 a bad case file or
// command line, or a run refused. docs/testing-clients.md describes the case file.
#include "ansi_text.h"
#include "case_file.h"
#include "case_folders.h"
#include "case_job.h"
#include "case_run.h"
#include "junit_report.h"
#include "kit_folder.h"
#include "kit_output.h"
#include "run_record.h"
#include "system_error.h"

#include <dll_search.h>
#include <owned_handle.h>
#include <run_lock.h>

#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace run_cases;

const int kAllPassed = 0;
const int kSomeFailed = 1;
const int kBadUse = 2;

const char kUsage[] =
    "usage: run-cases.exe CASES.ini [--only NAME[,NAME...]] [--list] [--junit FILE] "
    "[--keep DIR] -- PROGRAM [ARGS...]\n";

// The paths and the program's words as the command line has them (UTF-16): they may hold any
// character. The case names of --only are matched with the case file's, which are ANSI text.
struct Options {
  std::wstring caseFile;
  std::vector<std::string> only;
  bool list = false;
  std::wstring junitFile;
  std::wstring keepFolder;
  std::vector<std::wstring> program;  // the program and its arguments
};

int BadUse(const std::string& message) {
  PrintError("run-cases: " + message);
  return kBadUse;
}

bool ParseOptions(const std::vector<std::wstring>& args, Options* options, std::string* error) {
  size_t i = 1;
  for (; i < args.size() && args[i] != L"--"; ++i) {
    const std::wstring& word = args[i];
    bool takesValue = word == L"--only" || word == L"--junit" || word == L"--keep";
    if (takesValue && i + 1 >= args.size()) {
      *error = ShownAnsi(word) + " needs a value";
      return false;
    }
    if (word == L"--only") {
      // A name the ANSI code page cannot hold is no case's name: kept as shown, it is reported
      // as a case the file lacks.
      for (const std::string& name : SplitText(ShownAnsi(args[++i]), ",")) {
        options->only.push_back(name);
      }
    } else if (word == L"--junit") {
      options->junitFile = args[++i];
    } else if (word == L"--keep") {
      options->keepFolder = args[++i];
    } else if (word == L"--list") {
      options->list = true;
    } else if (word.size() > 1 && word[0] == L'-') {
      *error = "unknown option " + ShownAnsi(word);
      return false;
    } else if (options->caseFile.empty()) {
      options->caseFile = word;
    } else {
      *error = "one case file only (" + ShownAnsi(options->caseFile) + ", " + ShownAnsi(word) +
               "); the program follows --";
      return false;
    }
  }
  for (++i; i < args.size(); ++i) {
    options->program.push_back(args[i]);
  }
  if (options->caseFile.empty()) {
    *error = "no case file";
    return false;
  }
  if (options->program.empty() && !options->list) {
    *error = "no program: give it after --";
    return false;
  }
  return true;
}

bool Chosen(const Options& options, const std::string& name) {
  if (options.only.empty()) {
    return true;
  }
  for (const std::string& wanted : options.only) {
    if (NamesCase(wanted, name)) {
      return true;
    }
  }
  return false;
}

// A bare name would send the profile functions to the Windows folder: every path is made full.
std::wstring FullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  DWORD length = size == 0 ? 0 : GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  return length == 0 || length >= size ? path : full.substr(0, length);
}

std::wstring FileNameOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring OwnFolder() {
  std::vector<wchar_t> path(32768);
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring own(path.data(), length < path.size() ? length : 0);
  size_t slash = own.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : own.substr(0, slash);
}

// The name as NamesDevice reads it: device names are plain ASCII, so every other character may
// stand as one that is in none of them.
bool NamesDevice(const std::wstring& fileName) {
  std::string ascii;
  for (wchar_t c : fileName) {
    ascii += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  }
  return run_cases::NamesDevice(ascii);
}

// The work folder: --keep, or a folder of this run's own under the user's temporary folder.
std::wstring WorkFolder(const Options& options) {
  if (!options.keepFolder.empty()) {
    return FullPath(options.keepFolder);
  }
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder(temp, length <= MAX_PATH ? length : 0);
  if (!folder.empty() && folder.back() == L'\\') {
    folder.pop_back();
  }
  return folder + L"\\run-cases-" + std::to_wstring(GetCurrentProcessId());
}

// The longest full path a case's folder may have: the longest file the kit puts in it
// (path = missing stores "<folder>\no-such-manager.exe") must fit in the 259 characters a path
// holds for the ANSI programs that read it, which know no long paths.
constexpr size_t kLongestCaseFolder = MAX_PATH - 1 - (sizeof "\\no-such-manager.exe" - 1);

// Each chosen case's folder (the work folder, then its own), checked before anything changes.
bool CaseFolders(const std::vector<Case>& cases, const Options& options, const std::wstring& work,
                 std::vector<std::wstring>* folders, std::string* error) {
  std::vector<std::string> names;
  for (const Case& entry : cases) {
    names.push_back(entry.name);
  }
  std::vector<std::string> folderNames = CaseFolderNames(names);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::wstring folder = work + L"\\" + WideFromAnsi(folderNames[i]);
    if (Chosen(options, cases[i].name) && folder.size() > kLongestCaseFolder) {
      *error = "[" + cases[i].name + "]: its folder " + ShownAnsi(folder) + " would be " +
               std::to_string(folder.size()) + " characters long, and the programs that read " +
               "its paths take " + std::to_string(kLongestCaseFolder) +
               " at most; give --keep a shorter folder";
      return false;
    }
    folders->push_back(folder);
  }
  return true;
}

bool MakeFolder(const std::wstring& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) {
    return true;
  }
  DWORD status = GetLastError();
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (status == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  *error = SystemError("cannot create the folder " + ShownAnsi(path), status);
  return false;
}

// A path as ANSI text, for the programs that read it so: the path itself, or else its short
// (8.3) form, which the system gives in plain letters where the volume keeps short names. The
// path must exist for the short form.
bool AnsiPath(const std::wstring& path, std::string* ansi) {
  if (AnsiFromWide(path, ansi)) {
    return true;
  }
  // Asked for its size first: a short name may be longer than the long one (one character
  // outside the plain letters becomes a name of six or more).
  DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  std::vector<wchar_t> shortPath(size + 1);
  DWORD length = size == 0 ? 0
                           : GetShortPathNameW(path.c_str(), shortPath.data(),
                                               static_cast<DWORD>(shortPath.size()));
  return length > 0 && length < shortPath.size() &&
         AnsiFromWide(std::wstring(shortPath.data(), length), ansi);
}

// The case's folder for the programs that read its paths as ANSI text (the log's path in their
// environment, "BrimletPath" for path = folder and path = missing).
bool AnsiFolder(const std::wstring& folder, std::string* ansi, std::string* error) {
  if (AnsiPath(folder, ansi)) {
    return true;
  }
  *error = "the folder " + ShownAnsi(folder) + " does not convert to the ANSI code page and has " +
           "no short name that does: the manager and the program read the log's path as ANSI " +
           "text; give --keep a folder whose path does";
  return false;
}

std::string LastLines(const std::string& text, size_t count) {
  size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') {
    --at;
  }
  for (size_t lines = 0; at > 0; --at) {
    if (text[at - 1] == '\n' && ++lines == count) {
      break;
    }
  }
  return text.substr(at);
}

// The line that names the run holding the lock.
std::string HolderText(const run_lock::Holder& holder) {
  if (holder.processId == 0) {
    return "another run of run-cases has just started and holds the lock (it has not named "
           "itself yet)";
  }
  return "another run holds the lock: run-cases (pid " + std::to_string(holder.processId) + ", " +
         tool_shared::AnsiNameFromUtf8(holder.caseFile) + ", started " + holder.started +
         ") is running; the cases run one run at a time for each user: run these once it ends";
}

// One run at a time for each user, whatever its case file: the lock, held until the process ends.
bool TakeLock(run_lock::Lock* lock, const std::string& caseFile, const std::string& started,
              std::string* error) {
  run_lock::Holder holder;
  DWORD status = 0;
  switch (lock->Take(caseFile, started, &holder, &status)) {
    case run_lock::Lock::Result::kTaken:
      return true;
    case run_lock::Lock::Result::kHeld:
      *error = HolderText(holder);
      return false;
    case run_lock::Lock::Result::kFailed:
      break;
  }
  *error = SystemError("cannot take the lock in " + ShownAnsi(run_lock::RunFolder()), status);
  return false;
}

// A record left by a run that did not finish: its processes that still run ended (first, so
// that none changes the settings again), the managers its job is ending waited for, its
// settings put back, its temporary folders removed,
// one line each; then the record goes. False with a message when the record cannot be read or
// the settings cannot be put back: the record is then kept, never overwritten.
bool RecoverLeftRun(const CaseJob& job, const std::string& kitsManager, std::string* error) {
  RunRecord left;
  switch (ReadRecord(&left, error)) {
    case RecordFound::kNone:
      return true;
    case RecordFound::kUnreadable:
      *error = "the record of an earlier run cannot be read: " + *error +
               "; it is kept as it is: put the settings it holds back by hand, then delete it";
      return false;
    case RecordFound::kRead:
      break;
  }
  std::vector<std::string> lines;
  for (const RecordedProcess& process : left.processes) {
    std::string program;
    if (EndRecordedProcess(process, &program)) {
      lines.push_back("ended process " + std::to_string(process.processId) + " (" + program +
                      ") that it started");
    }
  }
  EndUnrecordedProcesses(left, &lines);
  WaitForLeftManagers(job, kitsManager, left.kit.created);
  if (!RestoreSettings(left, error)) {
    *error = "cannot put back the settings saved by a run that did not finish: " + *error;
    return false;
  }
  for (const std::string& line : RemoveLeftFolders(left)) {
    lines.push_back(line);
  }
  if (!RemoveRecord(error)) {
    return false;
  }
  PrintOut("run-cases: restored the settings saved by run-cases (pid " +
           std::to_string(left.kit.processId) + ", " +
           tool_shared::AnsiNameFromUtf8(left.caseFile) + ", started " + left.started +
           "), which did not finish");
  for (const std::string& line : lines) {
    PrintOut("run-cases: " + line);
  }
  return true;
}

// The console's handler runs on a thread of its own: it asks the run to stop, then waits until
// the main thread has put the settings back, since the process ends once it returns. A console
// close gives the process about 5 s before the system ends it, less than ending a case's
// processes may take: the handler then puts the user's settings back itself at once, in their
// turn, and the main thread (which stores nothing after the stop) puts them back again at its
// end and removes the record. The job and the record are cleared in that turn when the run no
// longer needs them.
HANDLE g_finished = nullptr;
CaseJob* g_job = nullptr;
const RunRecord* g_record = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  {
    SettingsTurn turn;
    RequestStop();
    if (event == CTRL_CLOSE_EVENT && g_record != nullptr) {
      g_job->EndProcessesNow();
      std::string ignored;  // the record stays until the run's end: a next run restores from it
      RestoreSettings(*g_record, &ignored);
    }
  }
  WaitForSingleObject(g_finished, 30000);
  return TRUE;
}

// 0, or the system's error of the create or the write that failed, taken at once.
DWORD WriteFileText(const std::wstring& path, const std::string& text) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    return GetLastError();
  }
  DWORD written = 0;
  if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return GetLastError();
  }
  return written == text.size() ? 0 : ERROR_WRITE_FAULT;
}

int Run(const Options& options) {
  // Before the path is made full: the system makes "con.ini" \\.\con.
  if (NamesDevice(FileNameOf(options.caseFile))) {
    return BadUse(ShownAnsi(options.caseFile) +
                  ": the system takes this name for a device (CON, NUL, COM1, ...), not a file; "
                  "give the case file another name");
  }
  std::wstring caseFile = FullPath(options.caseFile);
  std::vector<Case> cases;
  std::string error;
  if (!ReadCaseFile(caseFile, &cases, &error)) {
    return BadUse(ShownAnsi(caseFile) + ": " + error);
  }
  for (const std::string& wanted : options.only) {
    bool known = false;
    for (const Case& entry : cases) {
      known = known || NamesCase(wanted, entry.name);
    }
    if (!known) {
      return BadUse("--only: " + ShownAnsi(caseFile) + " has no case [" + wanted + "]");
    }
  }
  if (options.list) {
    for (const Case& entry : cases) {
      if (Chosen(options, entry.name)) {
        PrintOut(ShownName(entry.name));
      }
    }
    return kAllPassed;
  }

  KitPaths paths;
  std::wstring referenceManager = OwnFolder() + L"\\reference-manager.exe";
  if (!AnsiFromWide(referenceManager, &paths.referenceManager)) {
    return BadUse("BrimletPath: the kit's reference manager " + ShownAnsi(referenceManager) +
                  " does not convert to the ANSI code page, in which the library reads the "
                  "setting; put the kit in a folder whose path does");
  }
  if (GetFileAttributesW(referenceManager.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return BadUse("no " + paths.referenceManager + " beside run-cases.exe");
  }
  std::wstring work = WorkFolder(options);
  std::vector<std::wstring> folders;
  if (!CaseFolders(cases, options, work, &folders, &error)) {
    return BadUse(ShownAnsi(caseFile) + ": " + error);
  }

  // The order matters: the lock first, so that no other run changes anything meanwhile; then
  // what a killed run left; only then the look for managers that are not the kit's, which a
  // killed run's processes would be; then the record, before anything changes.
  RunRecord record;
  run_lock::Lock lock;
  CaseJob job(&record);
  if (!StartRecord(Utf8Of(caseFile), &record, &error) ||
      !TakeLock(&lock, record.caseFile, record.started, &error) ||
      !RecoverLeftRun(job, paths.referenceManager, &error)) {
    return BadUse(error);
  }
  if (ForeignManager(job, paths.referenceManager, &error)) {
    return BadUse(error);
  }
  // Read again: the recovery above may have put the user's settings back just now.
  if (!StartRecord(record.caseFile, &record, &error)) {
    return BadUse(error);
  }
  // The temporary folder is made new and marked (another name when today's is there already), its
  // cases' folders checked again for their length; a --keep folder is the user's, and reused.
  std::string workError;
  bool workMade = !options.keepFolder.empty() || MakeKitFolder(record.kit, &work, &workError);
  if (options.keepFolder.empty() && workMade) {
    record.folders.push_back(Utf8Of(work));
    folders.clear();
    if (!CaseFolders(cases, options, work, &folders, &error)) {
      RemoveKitFolder(work, FolderMark(record.kit));
      return BadUse(ShownAnsi(caseFile) + ": " + error);
    }
  }
  if (!WriteRecord(record, &error)) {
    RemoveKitFolder(work, FolderMark(record.kit));
    return BadUse(error);
  }
  if (!job.Create(&error)) {
    std::string ignored;
    RemoveKitFolder(work, FolderMark(record.kit));
    RemoveRecord(&ignored);
    return BadUse(error);
  }
  g_finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_job = &job;
  g_record = &record;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

  if (!options.keepFolder.empty()) {
    workMade = MakeFolder(work, &workError);
  }
  if (!workMade) {
    PrintError("run-cases: " + workError);
  }

  std::wstring commandLine;
  for (const std::wstring& word : options.program) {
    commandLine += (commandLine.empty() ? L"" : L" ") + QuoteArgument(word);
  }

  std::vector<ReportedCase> reported;
  std::vector<std::string> notRun;  // chosen, but the run stopped before them
  int failed = 0;
  std::string refusal;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& entry = cases[i];
    if (!Chosen(options, entry.name)) {
      continue;
    }
    // A manager of the user's started meanwhile: the run stops, and leaves it running.
    if (!workMade || StopRequested() || !refusal.empty() ||
        ForeignManager(job, paths.referenceManager, &refusal)) {
      notRun.push_back(entry.name);
      continue;
    }
    CaseResult result;
    std::string folderError;
    if (MakeFolder(folders[i], &folderError) &&
        AnsiFolder(folders[i], &paths.caseFolder, &folderError)) {
      result = RunCase(entry, paths, commandLine, job);
    } else {
      result.message = folderError;
    }
    if (result.passed) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, " (%.1f s)", result.seconds);
      PrintOut("PASS " + entry.name + seconds);
    } else {
      ++failed;
      PrintOut("FAIL " + entry.name + ": " + result.message);
      PrintOut(IndentedBlock("output:", result.output));
      PrintOut(IndentedBlock("manager log (end):", LastLines(result.log, 15)));
    }
    reported.push_back({entry.name, result});
    if (options.keepFolder.empty()) {
      DeleteFileW((folders[i] + L"\\output.txt").c_str());
      DeleteFileW((folders[i] + L"\\manager.log").c_str());
      DeleteFileW((folders[i] + L"\\journal.json").c_str());
      reported.back().result.journalPath.clear();  // gone: the JUnit file names no journal
      RemoveDirectoryW(folders[i].c_str());
    }
  }
  if (options.keepFolder.empty() && workMade) {
    RemoveOwnFolder(work, FolderMark(record.kit));
  }

  int status = !workMade ? kBadUse : failed == 0 ? kAllPassed : kSomeFailed;
  bool restored = false;
  {
    SettingsTurn turn;
    restored = RestoreSettings(record, &error);
    g_job = nullptr;
    g_record = nullptr;
  }
  if (!restored || !RemoveRecord(&error)) {
    PrintError("run-cases: " + error);
    status = kSomeFailed;
  }
  if (!refusal.empty()) {
    PrintError("run-cases: " + refusal);
    status = kBadUse;
  }
  if (StopRequested()) {
    PrintOut("run-cases: stopped; the settings are as they were before the run");
    status = kSomeFailed;
  }
  if (!options.junitFile.empty()) {
    std::string suite = ShownAnsi(FileNameOf(caseFile));
    DWORD written =
        WriteFileText(FullPath(options.junitFile), JunitDocument(suite, reported, notRun));
    if (written != 0) {
      PrintError("run-cases: " +
                 SystemError("cannot write " + ShownAnsi(options.junitFile), written));
      status = kSomeFailed;
    }
  }
  if (!notRun.empty()) {
    PrintOut(NotRunLine(notRun));
  }
  PrintOut(SummaryLine(reported.size() - static_cast<size_t>(failed), static_cast<size_t>(failed),
                       notRun.size()));
  SetEvent(g_finished);
  return status;
}

}  // namespace

int main() {
  // Inherited by every program the kit starts: a missing DLL gives an exit status, not a dialog
  // that waits for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  // No DLL from the working folder or PATH, for the kit itself (the programs it starts have their
  // own search).
  tool_shared::RestrictDllSearch();
  // The command line as UTF-16: the C run-time's argv would carry each path in the ANSI code
  // page, with '?' for what it lacks.
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; words != nullptr && i < count; ++i) {
    args.emplace_back(words[i]);
  }
  LocalFree(words);
  Options options;
  std::string error;
  if (args.size() == 2 && (args[1] == L"--help" || args[1] == L"-h")) {
    std::printf("%s", kUsage);
    return kAllPassed;
  }
  if (!ParseOptions(args, &options, &error)) {
    PrintError("run-cases: " + error);
    std::fputs(kUsage, stderr);
    return kBadUse;
  }
  return Run(options);
}
