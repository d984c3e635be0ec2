// run-cases: runs a client program through a file of cases against the reference manager, each
// from a clean start, and reports each case and a summary (and, on request, JUnit XML).
//
//   run-cases.exe CASES.ini [--only NAME[,NAME...]] [--list] [--junit FILE] [--keep DIR]
//                 -- PROGRAM [ARGS...]
//
// Exit status: 0 every case passed, 1 one failed (or the run was stopped), 2 a bad case file or
// command line, or a run refused. docs/testing-clients.md describes the case file.
#include "case_file.h"
#include "case_run.h"
#include "junit_report.h"
#include "saved_settings.h"

#include <manager_processes.h>
#include <platform/owned_handle.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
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

struct Options {
  std::string caseFile;
  std::vector<std::string> only;
  bool list = false;
  std::string junitFile;
  std::string keepFolder;
  std::vector<std::string> program;  // the program and its arguments
};

int BadUse(const std::string& message) {
  std::fprintf(stderr, "run-cases: %s\n", message.c_str());
  return kBadUse;
}

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string word = argv[i];
    bool takesValue = word == "--only" || word == "--junit" || word == "--keep";
    if (takesValue && i + 1 >= argc) {
      *error = word + " needs a value";
      return false;
    }
    if (word == "--only") {
      for (const std::string& name : SplitText(argv[++i], ",")) {
        options->only.push_back(name);
      }
    } else if (word == "--junit") {
      options->junitFile = argv[++i];
    } else if (word == "--keep") {
      options->keepFolder = argv[++i];
    } else if (word == "--list") {
      options->list = true;
    } else if (word.size() > 1 && word[0] == '-') {
      *error = "unknown option " + word;
      return false;
    } else if (options->caseFile.empty()) {
      options->caseFile = word;
    } else {
      *error =
          "one case file only (" + options->caseFile + ", " + word + "); the program follows --";
      return false;
    }
  }
  for (++i; i < argc; ++i) {
    options->program.push_back(argv[i]);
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

// A bare name would send the profile functions to the Windows folder: every path is made full.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

std::string Folder(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string OwnFolder() {
  char path[MAX_PATH * 4];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return Folder(std::string(path, length < sizeof path ? length : 0));
}

// A case's name as a folder name: what a file name cannot hold becomes '_'.
std::string FolderName(const std::string& name) {
  std::string folder;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    folder += plain ? c : '_';
  }
  return folder.empty() || folder == "." || folder == ".." ? "_" + folder : folder;
}

bool MakeFolder(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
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

void PrintIndented(const std::string& title, const std::string& text) {
  std::printf("  %s\n", title.c_str());
  if (text.empty()) {
    std::printf("    (nothing)\n");
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    std::printf("    %s\n", line.c_str());
    start = end == std::string::npos ? text.size() : end + 1;
  }
}

// Refuses (with a message) while a window of the manager's class belongs to a program that is not
// the reference manager: the kit ends managers between cases and would stop a real one.
bool ForeignManagerWindow(const std::string& referenceManager, std::string* message) {
  for (const auto& window : manager_processes::ManagerWindows()) {
    if (!IsReferenceManager(window.program, referenceManager)) {
      *message = "a manager window of another program is open (process " +
                 std::to_string(window.processId) + ", " +
                 (window.program.empty() ? std::string("program unknown") : window.program) +
                 "): run-cases ends the managers between cases and would stop it; run the "
                 "cases where no other manager runs";
      return true;
    }
  }
  return false;
}

// The console's handler runs on a thread of its own: it asks the run to stop, then waits until
// the main thread has put the settings back, since the process ends once it returns.
HANDLE g_finished = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  RequestStop();
  WaitForSingleObject(g_finished, 30000);
  return TRUE;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.IsValid() &&
         WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool Chosen(const Options& options, const std::string& name) {
  if (options.only.empty()) {
    return true;
  }
  for (const std::string& wanted : options.only) {
    if (_stricmp(wanted.c_str(), name.c_str()) == 0) {
      return true;
    }
  }
  return false;
}

int Run(const Options& options) {
  std::string caseFile = FullPath(options.caseFile);
  std::vector<Case> cases;
  std::string error;
  if (!ReadCaseFile(caseFile, &cases, &error)) {
    return BadUse(caseFile + ": " + error);
  }
  for (const std::string& wanted : options.only) {
    bool known = false;
    for (const Case& entry : cases) {
      known = known || _stricmp(entry.name.c_str(), wanted.c_str()) == 0;
    }
    if (!known) {
      return BadUse("--only: " + caseFile + " has no case [" + wanted + "]");
    }
  }
  if (options.list) {
    for (const Case& entry : cases) {
      if (Chosen(options, entry.name)) {
        std::printf("%s\n", entry.name.c_str());
      }
    }
    return kAllPassed;
  }

  KitPaths paths;
  paths.referenceManager = OwnFolder() + "\\reference-manager.exe";
  if (GetFileAttributesA(paths.referenceManager.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return BadUse("no " + paths.referenceManager + " beside run-cases.exe");
  }
  if (ForeignManagerWindow(paths.referenceManager, &error)) {
    return BadUse(error);
  }

  std::string saved = SavedSettingsPath(caseFile);
  if (GetFileAttributesA(saved.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (!RestoreSettings(saved, &error)) {
      return BadUse(error);
    }
    std::printf("run-cases: restored the settings saved in %s by a run that did not finish\n",
                saved.c_str());
  }
  if (!SaveSettings(saved, &error)) {
    return BadUse(error);
  }
  g_finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

  std::string work = options.keepFolder.empty()
                         ? [] {
                             char temp[MAX_PATH + 1];
                             DWORD length = GetTempPathA(sizeof temp, temp);
                             return std::string(temp, length) + "run-cases-" +
                                    std::to_string(GetCurrentProcessId());
                           }()
                         : FullPath(options.keepFolder);
  MakeFolder(work);

  std::string commandLine;
  for (const std::string& word : options.program) {
    commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(word);
  }

  std::vector<ReportedCase> reported;
  int failed = 0;
  for (const Case& entry : cases) {
    if (!Chosen(options, entry.name) || StopRequested()) {
      continue;
    }
    paths.caseFolder = work + "\\" + FolderName(entry.name);
    MakeFolder(paths.caseFolder);
    CaseResult result = RunCase(entry, paths, commandLine);
    if (result.passed) {
      std::printf("PASS %s (%.1f s)\n", entry.name.c_str(), result.seconds);
    } else {
      ++failed;
      std::printf("FAIL %s: %s\n", entry.name.c_str(), result.message.c_str());
      PrintIndented("output:", result.output);
      PrintIndented("manager log (end):", LastLines(result.log, 15));
    }
    std::fflush(stdout);
    reported.push_back({entry.name, result});
    if (options.keepFolder.empty()) {
      DeleteFileA((paths.caseFolder + "\\output.txt").c_str());
      DeleteFileA((paths.caseFolder + "\\manager.log").c_str());
      RemoveDirectoryA(paths.caseFolder.c_str());
    }
  }
  if (options.keepFolder.empty()) {
    RemoveDirectoryA(work.c_str());
  }

  int status = failed == 0 ? kAllPassed : kSomeFailed;
  if (!RestoreSettings(saved, &error)) {
    std::fprintf(stderr, "run-cases: %s\n", error.c_str());
    status = kSomeFailed;
  }
  if (StopRequested()) {
    std::printf("run-cases: stopped; the settings are as they were before the run\n");
    status = kSomeFailed;
  }
  if (!options.junitFile.empty()) {
    std::string suite = caseFile.substr(caseFile.find_last_of("\\/") + 1);
    if (!WriteFileText(FullPath(options.junitFile), JunitDocument(suite, reported))) {
      std::fprintf(stderr, "run-cases: cannot write %s (system error %lu)\n",
                   options.junitFile.c_str(), GetLastError());
      status = kSomeFailed;
    }
  }
  std::printf("%d passed, %d failed\n", static_cast<int>(reported.size()) - failed, failed);
  std::fflush(stdout);
  SetEvent(g_finished);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Inherited by every program the kit starts: a missing DLL gives an exit status, not a dialog
  // that waits for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  // No DLL from the working folder or PATH, for the kit itself (the programs it starts have their
  // own search).
  manager_processes::RestrictDllSearch();
  Options options;
  std::string error;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s", kUsage);
    return kAllPassed;
  }
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "run-cases: %s\n%s", error.c_str(), kUsage);
    return kBadUse;
  }
  return Run(options);
}
