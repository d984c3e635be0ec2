#include "kit_files.h"

#include "ansi_text.h"
#include "case_folders.h"
#include "kit_folder.h"
#include "kit_output.h"
#include "system_error.h"

#include <paths.h>

#include <windows.h>

namespace run_cases {
namespace {

// The longest full path a case's folder may have: the longest file the kit puts in it
// (path = missing stores "<folder>\no-such-manager.exe") must fit in the 259 characters a path
// holds for the ANSI programs that read it, which know no long paths.
constexpr size_t kLongestCaseFolder = MAX_PATH - 1 - (sizeof "\\no-such-manager.exe" - 1);

// The name as NamesDevice reads it: device names are plain ASCII, so every other character may
// stand as one that is in none of them.
bool NamesDevice(const std::wstring& fileName) {
  std::string ascii;
  for (wchar_t c : fileName) {
    ascii += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  }
  return run_cases::NamesDevice(ascii);
}

// The folder of run-cases.exe; "." when the system does not tell.
std::wstring OwnFolder() {
  std::wstring own = tool_shared::OwnPath();
  return own.find_last_of(L"\\/") == std::wstring::npos ? std::wstring(L".")
                                                        : tool_shared::FolderOf(own);
}

// Each chosen case's folder (the work folder, then its own), checked before anything changes.
bool CaseFolders(const std::vector<Case>& cases, const Options& options,
                 const std::wstring& caseFile, WorkFolder* work, std::string* error) {
  std::vector<std::string> names;
  for (const Case& entry : cases) {
    names.push_back(entry.name);
  }
  std::vector<std::string> folderNames = CaseFolderNames(names);
  work->caseFolders.clear();
  for (size_t i = 0; i < cases.size(); ++i) {
    std::wstring folder = work->path + L"\\" + WideFromAnsi(folderNames[i]);
    if (Chosen(options, cases[i].name) && folder.size() > kLongestCaseFolder) {
      *error = ShownAnsi(caseFile) + ": [" + cases[i].name + "]: its folder " + ShownAnsi(folder) +
               " would be " + std::to_string(folder.size()) +
               " characters long, and the programs that read its paths take " +
               std::to_string(kLongestCaseFolder) + " at most; give --keep a shorter folder";
      return false;
    }
    work->caseFolders.push_back(folder);
  }
  return true;
}

bool MakeFolder(const std::wstring& path, std::string* error) {
  DWORD status = tool_shared::EnsureFolder(path);
  if (status != 0) {
    *error = SystemError("cannot create the folder " + ShownAnsi(path), status);
    return false;
  }
  return true;
}

// A path as ANSI text, for the programs that read it so: the path itself, or else its short
// (8.3) form, which the system gives in plain letters where the volume keeps short names. The
// path must exist for the short form.
// The short name of `path`, "" with the system's error in `*status` when there is none. Under Wine
// the call has failed now and then for a folder just made while other processes changed the
// folders above it, and answered when asked again: it is asked up to three times.
std::wstring ShortPath(const std::wstring& path, DWORD* status) {
  for (int attempt = 0;; ++attempt) {
    // Asked for its size first: a short name may be longer than the long one (one character
    // outside the plain letters becomes a name of six or more).
    DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    std::vector<wchar_t> shortPath(size + 1);
    DWORD length = size == 0 ? 0
                             : GetShortPathNameW(path.c_str(), shortPath.data(),
                                                 static_cast<DWORD>(shortPath.size()));
    if (length > 0 && length < shortPath.size()) {
      return std::wstring(shortPath.data(), length);
    }
    *status = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    if (attempt == 2) {
      return std::wstring();
    }
    Sleep(200);
  }
}

// The path in the ANSI code page, or its short name when the long one does not convert: false
// when neither does, with the system's error in `*status` when it gave no short name (else 0).
bool AnsiPath(const std::wstring& path, std::string* ansi, DWORD* status) {
  *status = 0;
  if (AnsiFromWide(path, ansi)) {
    return true;
  }
  std::wstring shortPath = ShortPath(path, status);
  return !shortPath.empty() && AnsiFromWide(shortPath, ansi);
}

}  // namespace

bool ReadChosenCases(const Options& options, std::wstring* caseFile, std::vector<Case>* cases,
                     std::string* error) {
  // Before the path is made full: the system makes "con.ini" \\.\con.
  if (NamesDevice(tool_shared::FileNameOf(options.caseFile))) {
    *error = ShownAnsi(options.caseFile) +
             ": the system takes this name for a device (CON, NUL, COM1, ...), not a file; "
             "give the case file another name";
    return false;
  }
  *caseFile = tool_shared::FullPath(options.caseFile);
  if (!ReadCaseFile(*caseFile, cases, error)) {
    *error = ShownAnsi(*caseFile) + ": " + *error;
    return false;
  }
  for (const std::string& wanted : options.only) {
    bool known = false;
    for (const Case& entry : *cases) {
      known = known || NamesCase(wanted, entry.name);
    }
    if (!known) {
      *error = "--only: " + ShownAnsi(*caseFile) + " has no case [" + wanted + "]";
      return false;
    }
  }
  for (const Case& entry : *cases) {
    if (options.program.empty() && !options.list && Chosen(options, entry.name) &&
        entry.RunsCommandLineProgram()) {
      *error = "no program: give it after -- (case [" + ShownName(entry.name) +
               "] runs it; a case with run.NAME.program keys runs programs of its own)";
      return false;
    }
  }
  return true;
}

bool FindKitManager(KitPaths* paths, std::string* error) {
  std::wstring referenceManager = OwnFolder() + L"\\reference-manager.exe";
  if (!AnsiFromWide(referenceManager, &paths->referenceManager)) {
    *error = "BrimletPath: the kit's reference manager " + ShownAnsi(referenceManager) +
             " does not convert to the ANSI code page, in which the library reads the setting; "
             "put the kit in a folder whose path does";
    return false;
  }
  if (GetFileAttributesW(referenceManager.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = "no " + paths->referenceManager + " beside run-cases.exe";
    return false;
  }
  return true;
}

bool PlanWorkFolder(const Options& options, const std::vector<Case>& cases,
                    const std::wstring& caseFile, WorkFolder* work, std::string* error) {
  work->temporary = options.keepFolder.empty();
  if (!work->temporary) {
    work->path = tool_shared::FullPath(options.keepFolder);
  } else {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder(temp, length <= MAX_PATH ? length : 0);
    if (!folder.empty() && folder.back() == L'\\') {
      folder.pop_back();
    }
    work->path = folder + L"\\run-cases-" + std::to_wstring(GetCurrentProcessId());
  }
  return CaseFolders(cases, options, caseFile, work, error);
}

bool MakeWorkFolder(const Options& options, const std::vector<Case>& cases,
                    const std::wstring& caseFile, RunRecord* record, WorkFolder* work,
                    std::string* error) {
  if (!work->temporary) {
    return true;
  }
  work->made = MakeKitFolder(record->kit, &work->path, &work->error);
  if (!work->made) {
    return true;
  }
  record->folders.push_back(Utf8Of(work->path));
  if (!CaseFolders(cases, options, caseFile, work, error)) {
    RemoveKitFolder(work->path, FolderMark(record->kit));
    return false;
  }
  return true;
}

void MakeKeptFolder(WorkFolder* work) {
  if (!work->temporary) {
    work->made = MakeFolder(work->path, &work->error);
  }
}

void RemoveMadeWorkFolder(const WorkFolder& work, const RunRecord& record) {
  if (work.temporary && work.made) {
    RemoveOwnFolder(work.path, FolderMark(record.kit));
  }
}

bool ReadyCaseFolder(const std::wstring& folder, KitPaths* paths, std::string* error) {
  if (!MakeFolder(folder, error)) {
    return false;
  }
  DWORD status = 0;
  if (AnsiPath(folder, &paths->caseFolder, &status)) {
    return true;
  }
  *error = "the folder " + ShownAnsi(folder) + " does not convert to the ANSI code page and has " +
           "no short name that does: the manager and the program read the log's path as ANSI " +
           "text; give --keep a folder whose path does";
  if (status != 0) {
    *error = SystemError(*error + " (the system gave no short name)", status);
  }
  return false;
}

void RemoveCaseFiles(const std::wstring& folder, size_t runs) {
  DeleteFileW((folder + L"\\output.txt").c_str());
  for (size_t i = 1; i <= runs; ++i) {
    DeleteFileW((folder + L"\\output-" + std::to_wstring(i) + L".txt").c_str());
  }
  DeleteFileW((folder + L"\\manager.log").c_str());
  DeleteFileW((folder + L"\\journal.json").c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace run_cases
