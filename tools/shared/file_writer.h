// Files written by the tools, one writer per need, each returning the system's error of the call
// that failed, taken at once (before any handle is closed, which could change the thread's last
// error): a file written whole, a file replaced through a temporary file and a move (so that it is
// there whole or not at all), and a line appended under a lock that every writer of the file takes.
// Paths are wide, opened with the wide calls. Windows only (file_writer_win32.cpp).
#pragma once

#include <windows.h>

#include <string>

namespace tool_shared {

enum class ExistingFile {
  kReplace,  // a file of that name is emptied and written again
  kRefuse,   // a file of that name is an error (ERROR_FILE_EXISTS): only a new file is written
};

// Writes `bytes` to the open `file` in one call, as the run lock writes the file it holds open.
// 0, or the system's error (ERROR_WRITE_FAULT when fewer bytes were written).
DWORD WriteToOpenFile(HANDLE file, const std::string& bytes);

// Writes `bytes` to `path` in one call. 0, or the system's error of the creation or the write
// (ERROR_WRITE_FAULT when fewer bytes were written).
DWORD WriteWholeFile(const std::wstring& path, const std::string& bytes,
                     ExistingFile existing = ExistingFile::kReplace);

// Writes `bytes` to `path` + ".new", flushes it to disk and moves it over `path` (replacing it,
// written through). 0, or the system's error, with the file the failing call was on in
// `*failedPath` (the temporary file, or `path` for the move, after which the temporary file is
// deleted).
DWORD WriteFileAndMove(const std::wstring& path, const std::string& bytes,
                       std::wstring* failedPath);

// Appends `bytes` to `path` (created when it is not there) in one write, the file opened for
// appending only and shared for reading, writing and deletion, while holding the named mutex
// `lockName`: every line then lands whole at the end of the file, also when several processes
// write it, and a reader may read it at any time. The lock is waited for `lockWaitMs` at most, then
// the bytes are written all the same; a lock whose holder was ended is taken as one's own.
// 0, or the system's error of the open or the write.
DWORD AppendUnderLock(const std::wstring& path, const std::string& lockName, DWORD lockWaitMs,
                      const std::string& bytes);

}  // namespace tool_shared
