// Paths and folders as the tools take them, written once: the parts of a path, a path made full,
// a program's and a loaded module's own path, a folder made new or made sure of, and a folder of
// the tools' own removed only while it carries their mark, never through a link in it. Paths are
// wide text, read and written with the wide calls, so that a path holds whatever characters it
// may; the parts of a path are plain C++ (paths.cpp), the rest is for Windows only
// (paths_win32.cpp).
#pragma once

#include <windows.h>

#include <string>

namespace tool_shared {

// The last part of `path`, after its last '\' or '/'; the path itself when it has none.
std::wstring FileNameOf(const std::wstring& path);
std::string FileNameOf(const std::string& path);

// `path` up to its last '\' or '/', without it; the path itself when it has none.
std::wstring FolderOf(const std::wstring& path);
std::string FolderOf(const std::string& path);

// `path` made full by the system (GetFullPathNameW); `path` as it is when the system cannot.
std::wstring FullPath(const std::wstring& path);

// The full path of `module` (null: this program) as the system holds it, in wide characters: its
// ANSI form would be the system's "best fit", which may name another file (a fullwidth letter made
// plain). Empty when it cannot be read whole; then `*error`, when given, is the system's error
// (ERROR_INSUFFICIENT_BUFFER for a path cut short).
std::wstring ModulePath(HMODULE module, DWORD* error = nullptr);
// This program's own path: ModulePath(nullptr).
std::wstring OwnPath(DWORD* error = nullptr);

// Makes the folder `path`, which must not be there yet: 0, or the system's error
// (ERROR_ALREADY_EXISTS when a folder or file of that name is there).
DWORD CreateNewFolder(const std::wstring& path);
// Makes the folder `path` unless a folder of that name is there: 0, or the system's error of the
// creation (ERROR_ALREADY_EXISTS when a file of that name is there).
DWORD EnsureFolder(const std::wstring& path);

// Whether anything (a file, a folder, a link) is at `path`; long paths too.
bool PathExists(const std::wstring& path);

enum class FolderRemoval {
  kGone,       // it was not there
  kRemoved,    // removed with everything in it
  kNotAll,     // something in it could not be removed: the folder stays, with its mark
  kNotMarked,  // not a folder that carries the mark: kept as it is
};
// Removes `folder` with everything in it when it is a folder itself (not a file, nor a link put in
// its place) whose file `markFile` holds exactly `mark`; the mark goes last, so that a folder only
// partly removed can still be told for the tools' own. Long paths too.
FolderRemoval RemoveMarkedFolder(const std::wstring& folder, const wchar_t* markFile,
                                 const std::string& mark);

// Removes a folder with everything in it, never following a reparse point (a link or junction in
// it is removed itself, not what it leads to). True when the folder is gone (or never was).
bool RemoveFolderTree(const std::wstring& folder);

}  // namespace tool_shared
