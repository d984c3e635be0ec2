#include "stored_value.h"

#include <manager_settings.h>
#include <number_text.h>
#include <owned_handle.h>
#include <settings_key.h>

namespace run_cases {
namespace {

std::string KeyOf(const SettingName& setting) {
  return std::string(kSettingsBaseKey) + "\\" + setting.section;
}

}  // namespace

const std::vector<SettingName>& CaseSettings() {
  static const std::vector<SettingName> settings = {PathSetting(), ListenerSetting(0),
                                                    ListenerSetting(1), ListenerSetting(2)};
  return settings;
}

SettingName ListenerSetting(int listener) {
  return {manager_settings::kListenerSection, manager_settings::kListenerRows[listener].valueName};
}

SettingName PathSetting() { return {manager_settings::kCoreSection, manager_settings::kPathValue}; }

namespace {

// The registry's calls of one view: the ANSI ones (the library's) or the wide ones (as the
// registry holds the values). The names are the kit's own, in plain ASCII.
struct AnsiCalls {
  using Name = std::string;
  static Name Of(const std::string& text) { return text; }
  static LONG Open(const Name& key, REGSAM access, HKEY* opened) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, access, opened);
  }
  static LONG Create(const Name& key, HKEY* opened) {
    return RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                           opened, nullptr);
  }
  static LONG Query(HKEY key, const Name& name, DWORD* type, BYTE* data, DWORD* size) {
    return RegQueryValueExA(key, name.c_str(), nullptr, type, data, size);
  }
  static LONG Set(HKEY key, const Name& name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExA(key, name.c_str(), 0, type, data, size);
  }
  static LONG Delete(HKEY key, const Name& name) { return RegDeleteValueA(key, name.c_str()); }
};

struct WideCalls {
  using Name = std::wstring;
  static Name Of(const std::string& text) { return Name(text.begin(), text.end()); }
  static LONG Open(const Name& key, REGSAM access, HKEY* opened) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, access, opened);
  }
  static LONG Create(const Name& key, HKEY* opened) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                           opened, nullptr);
  }
  static LONG Query(HKEY key, const Name& name, DWORD* type, BYTE* data, DWORD* size) {
    return RegQueryValueExW(key, name.c_str(), nullptr, type, data, size);
  }
  static LONG Set(HKEY key, const Name& name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExW(key, name.c_str(), 0, type, data, size);
  }
  static LONG Delete(HKEY key, const Name& name) { return RegDeleteValueW(key, name.c_str()); }
};

template <typename Calls>
bool ReadValue(const SettingName& setting, StoredValue* value, LONG* error) {
  *value = StoredValue::Absent();
  RegistryKey key;
  LONG status = Calls::Open(Calls::Of(KeyOf(setting)), KEY_QUERY_VALUE, key.Receive());
  if (status == ERROR_FILE_NOT_FOUND) {
    return true;
  }
  const typename Calls::Name name = Calls::Of(setting.name);
  // The size may change between the two queries when another program stores the value: asked
  // again then.
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    status = Calls::Query(key.Get(), name, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
      return true;
    }
    if (status != ERROR_SUCCESS) {
      break;
    }
    std::string bytes(size, '\0');
    status = Calls::Query(key.Get(), name, &type,
                          reinterpret_cast<BYTE*>(bytes.empty() ? nullptr : &bytes[0]), &size);
    if (status == ERROR_SUCCESS) {
      value->present = true;
      value->type = type;
      value->bytes = bytes.substr(0, size);
      return true;
    }
    if (status == ERROR_MORE_DATA) {
      status = ERROR_SUCCESS;  // grown meanwhile: once more
    }
  }
  *error = status == ERROR_SUCCESS ? ERROR_MORE_DATA : status;
  return false;
}

template <typename Calls>
LONG WriteValue(const SettingName& setting, const StoredValue& value) {
  RegistryKey key;
  const typename Calls::Name name = Calls::Of(setting.name);
  if (!value.present) {
    LONG status = Calls::Open(Calls::Of(KeyOf(setting)), KEY_SET_VALUE, key.Receive());
    if (status == ERROR_FILE_NOT_FOUND) {
      return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
      return status;
    }
    status = Calls::Delete(key.Get(), name);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  }
  LONG status = Calls::Create(Calls::Of(KeyOf(setting)), key.Receive());
  if (status != ERROR_SUCCESS) {
    return status;
  }
  // Both views add a terminator to a text stored without one when the character after the data is
  // zero, as it is after a std::string's: the ANSI call looks at the next byte, the wide one at the
  // next whole UTF-16 unit (at an odd size, the unit the data's last byte begins). Two bytes that
  // are not zero follow, so the bytes stay as they were in either.
  std::string data = value.bytes + "xx";
  return Calls::Set(key.Get(), name, value.type, reinterpret_cast<const BYTE*>(data.data()),
                    static_cast<DWORD>(value.bytes.size()));
}

}  // namespace

bool ReadStoredValue(const SettingName& setting, StoredValue* value, LONG* error) {
  return ReadValue<AnsiCalls>(setting, value, error);
}

LONG WriteStoredValue(const SettingName& setting, const StoredValue& value) {
  return WriteValue<AnsiCalls>(setting, value);
}

bool ReadHeldValue(const SettingName& setting, StoredValue* value, LONG* error) {
  return ReadValue<WideCalls>(setting, value, error);
}

LONG WriteHeldValue(const SettingName& setting, const StoredValue& value) {
  return WriteValue<WideCalls>(setting, value);
}

}  // namespace run_cases
