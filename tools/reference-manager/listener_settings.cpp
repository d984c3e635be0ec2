#include "listener_settings.h"

#include <blapi.h>

namespace {

const char kSettingsKey[] = "Software\\Calvora\\Tevra Revurez\\Brimlet Manager";

const ListenerInfo kListeners[kListenerCount] = {
    {"Local", 1, IDM_TOGGLE_LOCAL},
    {"Modem", 0, IDM_TOGGLE_MODEM},
    {"Network", 0, IDM_TOGGLE_NETWORK},
};

// Closes the key at the end of the scope.
class OwnedKey {
 public:
  OwnedKey() = default;
  ~OwnedKey() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
  }
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

const ListenerInfo& InfoOf(Listener listener) { return kListeners[listener]; }

DWORD ReadListenerFlag(Listener listener) {
  const ListenerInfo& info = InfoOf(listener);
  OwnedKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, key.out()) !=
      ERROR_SUCCESS) {
    return info.defaultFlag;
  }
  DWORD type = REG_NONE;
  DWORD flag = 0;
  DWORD size = sizeof flag;
  LONG result = RegQueryValueExA(key.get(), info.valueName, nullptr, &type,
                                 reinterpret_cast<BYTE*>(&flag), &size);
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof flag) {
    return info.defaultFlag;
  }
  return flag;
}

LONG StoreListenerFlag(Listener listener, DWORD flag) {
  OwnedKey key;
  LONG result =
      RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.out(), nullptr);
  if (result != ERROR_SUCCESS) {
    return result;
  }
  return RegSetValueExA(key.get(), InfoOf(listener).valueName, 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&flag), sizeof flag);
}

bool ListenerOfToggle(WORD id, Listener* listener) {
  for (int i = 0; i < kListenerCount; ++i) {
    if (kListeners[i].toggleId == id) {
      *listener = static_cast<Listener>(i);
      return true;
    }
  }
  return false;
}
