// Paths and folders on Windows (see paths.h).
#include "paths.h"

#include <owned_handle.h>

#include <vector>

namespace tool_shared {
namespace {

// The longest path the system has, in wide characters.
const DWORD kLongestPath = 32768;

// Long paths too: a folder nested deeper than MAX_PATH is still reached.
std::wstring LongForm(const std::wstring& path) {
  bool drivePath = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  return drivePath ? L"\\\\?\\" + path : path;
}

bool IsPlainFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Whether `folder` is a folder itself (not a file, nor a link put in its place) whose mark file
// holds `mark`.
bool CarriesMark(const std::wstring& folder, const wchar_t* markFile, const std::string& mark) {
  if (!IsPlainFolder(GetFileAttributesW(LongForm(folder).c_str()))) {
    return false;
  }
  FileHandle file(CreateFileW(LongForm(folder + L"\\" + markFile).c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  char text[256];
  DWORD got = 0;
  return file.IsValid() && ReadFile(file.Get(), text, sizeof text, &got, nullptr) &&
         std::string(text, got) == mark;
}

// The entries of `folder` but its mark, with their full paths.
std::vector<std::wstring> EntriesBesideMark(const std::wstring& folder, const wchar_t* markFile) {
  std::vector<std::wstring> entries;
  WIN32_FIND_DATAW found;
  FileHandle search(FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &found));
  for (BOOL more = search.IsValid(); more; more = FindNextFileW(search.Get(), &found)) {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && _wcsicmp(name.c_str(), markFile) != 0) {
      entries.push_back(folder + L"\\" + name);
    }
  }
  return entries;
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return path;
  }
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) {
    return path;
  }
  full.resize(length);
  return full;
}

std::wstring ModulePath(HMODULE module, DWORD* error) {
  std::wstring path(kLongestPath, L'\0');
  DWORD length = GetModuleFileNameW(module, &path[0], kLongestPath);
  if (length == 0 || length >= kLongestPath) {
    // Taken at once; a path cut short is said so whether or not the system set the error.
    DWORD status = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    if (error != nullptr) {
      *error = status;
    }
    return std::wstring();
  }
  path.resize(length);
  return path;
}

std::wstring OwnPath(DWORD* error) { return ModulePath(nullptr, error); }

DWORD CreateNewFolder(const std::wstring& path) {
  return CreateDirectoryW(path.c_str(), nullptr) ? 0 : GetLastError();
}

DWORD EnsureFolder(const std::wstring& path) {
  DWORD status = CreateNewFolder(path);
  if (status == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return 0;
    }
  }
  return status;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(LongForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FolderRemoval RemoveMarkedFolder(const std::wstring& folder, const wchar_t* markFile,
                                 const std::string& mark) {
  if (GetFileAttributesW(LongForm(folder).c_str()) == INVALID_FILE_ATTRIBUTES) {
    DWORD status = GetLastError();
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
      return FolderRemoval::kGone;
    }
  }
  if (!CarriesMark(folder, markFile, mark)) {
    return FolderRemoval::kNotMarked;
  }
  for (const std::wstring& entry : EntriesBesideMark(folder, markFile)) {
    RemoveFolderTree(entry);
  }
  if (!EntriesBesideMark(folder, markFile).empty()) {
    return FolderRemoval::kNotAll;
  }
  DeleteFileW(LongForm(folder + L"\\" + markFile).c_str());
  return RemoveDirectoryW(LongForm(folder).c_str()) ? FolderRemoval::kRemoved
                                                    : FolderRemoval::kNotAll;
}

bool RemoveFolderTree(const std::wstring& folder) {
  std::wstring root = LongForm(folder);
  DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD status = GetLastError();
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
  }
  if (!IsPlainFolder(attributes)) {
    // Not a folder of the tools' (or a link put in its place): only the entry itself goes.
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

}  // namespace tool_shared
