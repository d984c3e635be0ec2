#include "kit_folder.h"

#include "ansi_text.h"
#include "kit_output.h"
#include "system_error.h"

#include <owned_handle.h>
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

// Long paths too: a folder nested deeper than MAX_PATH is still removed.
std::wstring LongForm(const std::wstring& path) {
  bool drivePath = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  return drivePath ? L"\\\\?\\" + path : path;
}

std::wstring MarkPath(const std::wstring& folder) { return folder + L"\\" + kMarkFile; }

// Whether `folder` is a folder itself (not a file, nor a link put in its place) whose mark file
// holds `mark`.
bool CarriesMark(const std::wstring& folder, const std::string& mark) {
  DWORD attributes = GetFileAttributesW(LongForm(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  FileHandle file(CreateFileW(LongForm(MarkPath(folder)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  char text[256];
  DWORD got = 0;
  return file.IsValid() && ReadFile(file.Get(), text, sizeof text, &got, nullptr) &&
         std::string(text, got) == mark;
}

// The entries of `folder` but its mark, with their full paths.
std::vector<std::wstring> EntriesBesideMark(const std::wstring& folder) {
  std::vector<std::wstring> entries;
  WIN32_FIND_DATAW found;
  FileHandle search(FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &found));
  for (BOOL more = search.IsValid(); more; more = FindNextFileW(search.Get(), &found)) {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && _wcsicmp(name.c_str(), kMarkFile) != 0) {
      entries.push_back(folder + L"\\" + name);
    }
  }
  return entries;
}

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
    if (!CreateDirectoryW(name.c_str(), nullptr)) {
      status = GetLastError();
      continue;
    }
    // Marked at once: until then the new folder is empty, and an unmarked one is never removed.
    std::string mark = FolderMark(kit);
    DWORD written = 0;
    {
      FileHandle file(CreateFileW(MarkPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file.IsValid() &&
          WriteFile(file.Get(), mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr) &&
          written == mark.size()) {
        *folder = name;
        return true;
      }
      status = GetLastError();
    }
    DeleteFileW(MarkPath(name).c_str());
    RemoveDirectoryW(name.c_str());
    *error = SystemError("cannot mark the folder " + ShownAnsi(name) + " as the kit's", status);
    return false;
  }
  *error = SystemError("cannot create the folder " + ShownAnsi(base), status);
  return false;
}

FolderRemoval RemoveKitFolder(const std::wstring& folder, const std::string& mark) {
  if (GetFileAttributesW(LongForm(folder).c_str()) == INVALID_FILE_ATTRIBUTES) {
    DWORD status = GetLastError();
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
      return FolderRemoval::kGone;
    }
  }
  if (!CarriesMark(folder, mark)) {
    return FolderRemoval::kNotTheKits;
  }
  for (const std::wstring& entry : EntriesBesideMark(folder)) {
    RemoveFolderTree(entry);
  }
  if (!EntriesBesideMark(folder).empty()) {
    return FolderRemoval::kNotAll;
  }
  DeleteFileW(LongForm(MarkPath(folder)).c_str());
  return RemoveDirectoryW(LongForm(folder).c_str()) ? FolderRemoval::kRemoved
                                                    : FolderRemoval::kNotAll;
}

void RemoveOwnFolder(const std::wstring& folder, const std::string& mark) {
  switch (RemoveKitFolder(folder, mark)) {
    case FolderRemoval::kGone:
    case FolderRemoval::kRemoved:
      return;
    case FolderRemoval::kNotAll:
      PrintError("run-cases: cannot remove all of its temporary folder " + ShownAnsi(folder) +
                 "; a program may still use a file in it: remove it once none does");
      return;
    case FolderRemoval::kNotTheKits:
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
    switch (mark.empty() ? FolderRemoval::kNotTheKits : RemoveKitFolder(WideOf(folder), mark)) {
      case FolderRemoval::kGone:
        break;
      case FolderRemoval::kRemoved:
        lines.push_back("removed its temporary folder " + shown);
        break;
      case FolderRemoval::kNotAll:
        lines.push_back("cannot remove all of its temporary folder " + shown +
                        "; a program may still use a file in it: remove it once none does");
        break;
      case FolderRemoval::kNotTheKits:
        if (GetFileAttributesW(LongForm(WideOf(folder)).c_str()) != INVALID_FILE_ATTRIBUTES) {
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

bool RemoveFolderTree(const std::wstring& folder) {
  std::wstring root = LongForm(folder);
  DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD status = GetLastError();
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Not a folder of the kit's (or a link put in its place): only the entry itself goes.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(root.c_str()) != 0
                                                        : DeleteFileW(root.c_str()) != 0;
  }
  // Depth first without recursion: a folder's depth is bounded only by the path's length.
  std::vector<std::pair<std::wstring, bool>> pending = {{root, false}};
  while (!pending.empty()) {
    if (pending.back().second) {
      RemoveDirectoryW(pending.back().first.c_str());
      pending.pop_back();
      continue;
    }
    pending.back().second = true;
    std::wstring parent = pending.back().first;
    WIN32_FIND_DATAW found;
    FileHandle search(FindFirstFileW((parent + L"\\*").c_str(), &found));
    for (BOOL more = search.IsValid(); more; more = FindNextFileW(search.Get(), &found)) {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") {
        continue;
      }
      std::wstring path = parent + L"\\" + name;
      bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (folderEntry && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        pending.emplace_back(path, false);
      } else if (folderEntry) {
        RemoveDirectoryW(path.c_str());  // the junction or link, not what it leads to
      } else {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        DeleteFileW(path.c_str());
      }
    }
  }
  return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace run_cases
