#include "kit_folder.h"

#include "ansi_text.h"
#include "kit_output.h"
#include "system_error.h"

#include <file_writer.h>
#include <run_lock.h>

#include <cstdio>

namespace run_cases {
namespace {

// The file that marks a folder as one a run of the kit made, holding that run's mark. Its name has
// a blank, which no case's folder beside it can have (case_folders.h).
const wchar_t kMarkFile[] = L"run-cases folder";
// The versions of a record whose folders are marked: today's only.
const int kFirstMarkingVersion = 2;
// How many other names a work folder may take when its own is there already.
const int kOtherNames = 100;

std::wstring MarkPath(const std::wstring& folder) { return folder + L"\\" + kMarkFile; }

}  // namespace

std::string FolderMark(const RecordedProcess& kit) {
  return "run-cases made this folder for its run " + std::to_string(kit.processId) + " " +
         std::to_string(kit.created) + "\r\n";
}

bool MakeKitFolder(const RecordedProcess& kit, std::wstring* folder, std::string* error) {
  const std::wstring base = *folder;
  DWORD status = ERROR_ALREADY_EXISTS;
  for (int n = 1; n <= kOtherNames && status == ERROR_ALREADY_EXISTS; ++n) {
    std::wstring name = n == 1 ? base : base + L"-" + std::to_wstring(n);
    status = tool_shared::CreateNewFolder(name);
    if (status != 0) {
      continue;
    }
    // Marked at once: until then the new folder is empty, and an unmarked one is never removed.
    status = tool_shared::WriteWholeFile(MarkPath(name), FolderMark(kit),
                                         tool_shared::ExistingFile::kRefuse);
    if (status == 0) {
      *folder = name;
      return true;
    }
    DeleteFileW(MarkPath(name).c_str());
    RemoveDirectoryW(name.c_str());
    *error = SystemError("cannot mark the folder " + ShownAnsi(name) + " as the kit's", status);
    return false;
  }
  *error = SystemError("cannot create the folder " + ShownAnsi(base), status);
  return false;
}

tool_shared::FolderRemoval RemoveKitFolder(const std::wstring& folder, const std::string& mark) {
  return tool_shared::RemoveMarkedFolder(folder, kMarkFile, mark);
}

void RemoveOwnFolder(const std::wstring& folder, const std::string& mark) {
  switch (RemoveKitFolder(folder, mark)) {
    case tool_shared::FolderRemoval::kGone:
    case tool_shared::FolderRemoval::kRemoved:
      return;
    case tool_shared::FolderRemoval::kNotAll:
      PrintError("run-cases: cannot remove all of its temporary folder " + ShownAnsi(folder) +
                 "; a program may still use a file in it: remove it once none does");
      return;
    case tool_shared::FolderRemoval::kNotMarked:
      PrintError("run-cases: kept its temporary folder " + ShownAnsi(folder) +
                 ": it no longer carries the kit's mark, so run-cases removes nothing of it; look "
                 "at it and remove it yourself");
      return;
  }
}

std::vector<std::string> RemoveLeftFolders(const RunRecord& left) {
  std::vector<std::string> lines;
  // A record of a version that made no marks names folders that nothing proves the kit's.
  std::string mark = left.version >= kFirstMarkingVersion ? FolderMark(left.kit) : std::string();
  for (const std::string& folder : left.folders) {
    std::string shown = tool_shared::AnsiNameFromUtf8(folder);
    switch (mark.empty() ? tool_shared::FolderRemoval::kNotMarked
                         : RemoveKitFolder(WideOf(folder), mark)) {
      case tool_shared::FolderRemoval::kGone:
        break;
      case tool_shared::FolderRemoval::kRemoved:
        lines.push_back("removed its temporary folder " + shown);
        break;
      case tool_shared::FolderRemoval::kNotAll:
        lines.push_back("cannot remove all of its temporary folder " + shown +
                        "; a program may still use a file in it: remove it once none does");
        break;
      case tool_shared::FolderRemoval::kNotMarked:
        if (tool_shared::PathExists(WideOf(folder))) {
          lines.push_back("kept " + shown +
                          ", which its record names as its temporary folder: it does not carry "
                          "the mark of a folder that run made, so run-cases removes nothing of "
                          "it; look at it and remove it yourself if it is the kit's");
        }
        break;
    }
  }
  return lines;
}

}  // namespace run_cases
