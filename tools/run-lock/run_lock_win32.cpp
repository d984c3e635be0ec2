// The lock on Windows (see run_lock.h).
#include "run_lock.h"

#include <file_writer.h>
#include <owned_handle.h>
#include <paths.h>

#include <shlobj.h>

#include <cstdlib>

namespace run_lock {
namespace {

const char kHeader[] = "run-cases lock 1";
// How long a run that finds the lock taken waits for its holder to have written itself down (it
// may have taken it a moment ago), and for a reader's brief open to end.
const int kAttempts = 100;
const DWORD kAttemptPauseMs = 10;

std::wstring LockPath() {
  std::wstring folder = RunFolder();
  return folder.empty() ? folder : folder + L"\\run.lock";
}

// The lines of the lock, "<name>\t<value>" after the header.
std::string LockText(DWORD processId, const std::string& caseFile, const std::string& started) {
  return std::string(kHeader) + "\npid\t" + std::to_string(processId) + "\ncase file\t" + caseFile +
         "\nstarted\t" + started + "\n";
}

// What a holder wrote; a partial text (the holder is writing) leaves the fields it lacks empty.
Holder ParseLockText(const std::string& text) {
  Holder holder;
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) {
    return holder;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      break;  // a line still being written
    }
    std::string line = text.substr(start, end - start);
    size_t tab = line.find('\t');
    std::string name = line.substr(0, tab);
    std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (name == "pid") {
      holder.processId = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (name == "case file") {
      holder.caseFile = value;
    } else if (name == "started") {
      holder.started = value;
    }
    start = end + 1;
  }
  return holder;
}

}  // namespace

std::wstring RunFolder() {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) || path == nullptr) {
    CoTaskMemFree(path);
    return L"";
  }
  std::wstring folder = std::wstring(path) + L"\\BLAPI\\run-cases";
  CoTaskMemFree(path);
  return folder;
}

bool FindHolder(Holder* holder) {
  std::wstring path = LockPath();
  if (path.empty()) {
    return false;
  }
  // Opened without sharing writes: that fails only while a run holds the file open for writing.
  FileHandle probe(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (probe.IsValid() || GetLastError() != ERROR_SHARING_VIOLATION) {
    return false;
  }
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  // Bounded: a lock's text is a few lines; anything beyond is not read.
  while (file.IsValid() && text.size() < 65536 &&
         ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  *holder = ParseLockText(text);
  return true;
}

Lock::Result Lock::Take(const std::string& caseFile, const std::string& started, Holder* other,
                        DWORD* error) {
  std::wstring folder = RunFolder();
  if (folder.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return Result::kFailed;
  }
  DWORD made = tool_shared::EnsureFolder(tool_shared::FolderOf(folder));
  made = made != 0 ? made : tool_shared::EnsureFolder(folder);
  if (made != 0) {
    *error = made;
    return Result::kFailed;
  }
  std::wstring path = LockPath();
  bool held = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A null SECURITY_ATTRIBUTES: the handle is not inherited. CREATE_ALWAYS empties the file
    // as it opens it: a run that reads it meanwhile finds nothing yet, never the previous run.
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE) {
      DWORD written =
          tool_shared::WriteToOpenFile(file_, LockText(GetCurrentProcessId(), caseFile, started));
      if (written != 0) {
        *error = written;
        return Result::kFailed;
      }
      FlushFileBuffers(file_);
      return Result::kTaken;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) {
      *error = GetLastError();
      return Result::kFailed;
    }
    // Either a run holds it, or a reader has it open for a moment: ask again in both cases until
    // the holder has written itself down.
    held = FindHolder(other);
    if (held && other->processId != 0) {
      return Result::kHeld;
    }
    Sleep(kAttemptPauseMs);
  }
  if (held) {
    return Result::kHeld;  // a holder that has not written itself down yet: named as unknown
  }
  *error = ERROR_SHARING_VIOLATION;
  return Result::kFailed;
}

}  // namespace run_lock
