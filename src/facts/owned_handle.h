// The one owner type for every kind of handle the library, its tools and its tests hold: a
// handle, the call that closes it and its invalid value. The owner closes the handle at the end
// of its scope, or earlier with Close() where the handle must be gone before further work (a key
// before its deletion); Release() hands it on unclosed. Header-only and free of the C++ run-time:
// no allocation, no exceptions, nothing that runs before main.
#pragma once

#include <windows.h>

template <typename Handle, typename Closer>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }

  // Where a call that opens or creates stores the handle. A failed call may leave the slot
  // invalid or untouched; either way this object then owns nothing it should not.
  Handle* Receive() {
    Close();
    return &handle_;
  }

  Handle Get() const { return handle_; }
  bool IsValid() const { return handle_ != Closer::Invalid(); }

  // Gives the handle up without closing it.
  Handle Release() {
    Handle handle = handle_;
    handle_ = Closer::Invalid();
    return handle;
  }

  // Closes the handle now; does nothing when none is held. The closer's result is not used:
  // nothing a caller could do about a failed close would change the outcome of its call.
  void Close() {
    if (IsValid()) {
      Closer::Close(handle_);
      handle_ = Closer::Invalid();
    }
  }

 private:
  Handle handle_ = Closer::Invalid();
};

struct RegistryKeyCloser {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY key) { RegCloseKey(key); }
};
struct GlobalBlockCloser {
  static HGLOBAL Invalid() { return nullptr; }
  static void Close(HGLOBAL block) { GlobalFree(block); }
};
// Process, thread and other kernel objects whose failed creation gives null.
struct KernelHandleCloser {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
// Files and tool-help snapshots, whose failed creation gives INVALID_HANDLE_VALUE instead.
struct FileHandleCloser {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};

using RegistryKey = OwnedHandle<HKEY, RegistryKeyCloser>;
using GlobalBlock = OwnedHandle<HGLOBAL, GlobalBlockCloser>;
using KernelHandle = OwnedHandle<HANDLE, KernelHandleCloser>;
using FileHandle = OwnedHandle<HANDLE, FileHandleCloser>;
