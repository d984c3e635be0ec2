// The tools' file writers on Windows (see file_writer.h).
#include "file_writer.h"

#include <owned_handle.h>

namespace tool_shared {
namespace {

// Holds a named mutex for the length of a scope, when it could be had in time.
class NamedLock {
 public:
  NamedLock(const std::string& name, DWORD waitMs)
      : mutex_(CreateMutexA(nullptr, FALSE, name.c_str())) {
    if (mutex_.IsValid()) {
      DWORD waited = WaitForSingleObject(mutex_.Get(), waitMs);
      held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
  }
  ~NamedLock() {
    if (held_) {
      ReleaseMutex(mutex_.Get());
    }
  }
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

 private:
  KernelHandle mutex_;
  bool held_ = false;
};

}  // namespace

DWORD WriteToOpenFile(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return GetLastError();
  }
  return written == bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

DWORD WriteWholeFile(const std::wstring& path, const std::string& bytes, ExistingFile existing) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                              existing == ExistingFile::kReplace ? CREATE_ALWAYS : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    return GetLastError();
  }
  return WriteToOpenFile(file.Get(), bytes);
}

DWORD WriteFileAndMove(const std::wstring& path, const std::string& bytes,
                       std::wstring* failedPath) {
  std::wstring temporary = path + L".new";
  DWORD status = 0;
  {
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    status = !file.IsValid() ? GetLastError() : WriteToOpenFile(file.Get(), bytes);
    if (status == 0 && !FlushFileBuffers(file.Get())) {
      status = GetLastError();
    }
  }
  if (status != 0) {
    *failedPath = temporary;
    return status;
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    status = GetLastError();
    *failedPath = path;
    DeleteFileW(temporary.c_str());
    return status;
  }
  return 0;
}

DWORD AppendUnderLock(const std::wstring& path, const std::string& lockName, DWORD lockWaitMs,
                      const std::string& bytes) {
  NamedLock lock(lockName, lockWaitMs);
  FileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    return GetLastError();
  }
  return WriteToOpenFile(file.Get(), bytes);
}

}  // namespace tool_shared
