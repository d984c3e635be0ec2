// The one owner of an open registry key: closes it at the end of its scope, or earlier with
// Close() where the key must be closed before further work.
#pragma once

#include "win32_api.h"

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Where RegOpenKeyExA or RegCreateKeyExA stores the handle. A failed call may leave it null or
  // untouched; either way this object then owns nothing.
  HKEY* Receive() {
    Close();
    return &key_;
  }

  HKEY Get() const { return key_; }

  // Closes the key now; does nothing when none is open. The result of RegCloseKey is not used:
  // nothing the caller could do about a failed close would change the outcome of its call.
  void Close() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
      key_ = nullptr;
    }
  }

 private:
  HKEY key_ = nullptr;
};
