#include "listener_settings.h"

#include <blapi.h>

#include "decimal_text.h"
#include "registry_key.h"

namespace {

// Its own copy of the key: this program stands for the manager, a program apart from the library,
// so a wrong key in the library's header shows as a failing test instead of moving both.
const char kSettingsKey[] = "Software\\Calvora\\Tevra Revurez\\Brimlet Manager";

const ListenerInfo kListeners[kListenerCount] = {
    {"Local", 1, IDM_TOGGLE_LOCAL},
    {"Modem", 0, IDM_TOGGLE_MODEM},
    {"Network", 0, IDM_TOGGLE_NETWORK},
};

}  // namespace

const ListenerInfo& InfoOf(Listener listener) { return kListeners[listener]; }

// The library's rules for a number setting: a REG_DWORD of up to 4 bytes is its number, a REG_SZ
// of up to 16 bytes is the decimal value of its text (the library's own conversions, compiled
// in); anything else, or no key or value, is the default.
DWORD ReadListenerFlag(Listener listener) {
  const ListenerInfo& info = InfoOf(listener);
  RegistryKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS) {
    return info.defaultFlag;
  }
  BYTE slot[kNumberSlotSize] = {};
  DWORD type = REG_NONE;
  DWORD count = sizeof slot;
  LONG result = RegQueryValueExA(key.Get(), info.valueName, nullptr, &type, slot, &count);
  if (result == ERROR_MORE_DATA && type == REG_SZ) {
    char text[kNumberTextSize] = {};
    DWORD textCount = sizeof text;
    if (RegQueryValueExA(key.Get(), info.valueName, nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &textCount) != ERROR_SUCCESS) {
      return info.defaultFlag;  // a text of more than 16 bytes included
    }
    return NumberFromText(text, textCount, sizeof text);
  }
  if (result != ERROR_SUCCESS) {
    return info.defaultFlag;
  }
  if (type == REG_DWORD) {
    return NumberFromBytes(slot, count);
  }
  if (type == REG_SZ) {
    return NumberFromText(reinterpret_cast<const char*>(slot), count, sizeof slot);
  }
  return info.defaultFlag;
}

LONG StoreListenerFlag(Listener listener, DWORD flag) {
  RegistryKey key;
  LONG result =
      RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
  if (result != ERROR_SUCCESS) {
    return result;
  }
  return RegSetValueExA(key.Get(), InfoOf(listener).valueName, 0, REG_DWORD,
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
