#include "stored_value.h"

#include <manager_settings.h>
#include <number_text.h>
#include <settings_key.h>
#include <owned_handle.h>

namespace run_cases {
namespace {

std::string KeyOf(const SettingName& setting) {
  return std::string(kSettingsBaseKey) + "\\" + setting.section;
}

}  // namespace

StoredValue StoredValue::Number(DWORD number) {
  StoredValue value;
  value.present = true;
  value.type = REG_DWORD;
  value.bytes.assign(reinterpret_cast<const char*>(&number), sizeof number);
  return value;
}

StoredValue StoredValue::Text(const std::string& text) {
  StoredValue value;
  value.present = true;
  value.type = REG_SZ;
  value.bytes = text + '\0';
  return value;
}

std::string StoredValue::Describe() const {
  if (!present) {
    return "none";
  }
  if (type == REG_DWORD && bytes.size() == sizeof(DWORD)) {
    DWORD number = 0;
    bytes.copy(reinterpret_cast<char*>(&number), sizeof number);
    return std::to_string(number);
  }
  bool oneTerminator = !bytes.empty() && bytes.find('\0') == bytes.size() - 1;
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && oneTerminator) {
    return (type == REG_SZ ? "text:" : "expand:") + bytes.substr(0, bytes.size() - 1);
  }
  // Any other value in the case file's own form, its first bytes at most.
  const size_t kShownBytes = 64;
  std::string text = "hex:" + std::to_string(type) + ":" +
                     tool_shared::HexBytes(bytes.substr(0, kShownBytes), ",");
  if (bytes.size() > kShownBytes) {
    text += ",... (" + std::to_string(bytes.size()) + " bytes)";
  }
  return text;
}

const std::vector<SettingName>& CaseSettings() {
  static const std::vector<SettingName> settings = {PathSetting(), ListenerSetting(0),
                                                    ListenerSetting(1), ListenerSetting(2)};
  return settings;
}

SettingName ListenerSetting(int listener) {
  return {manager_settings::kListenerSection, manager_settings::kListenerRows[listener].valueName};
}

SettingName PathSetting() { return {manager_settings::kCoreSection, manager_settings::kPathValue}; }

bool ReadStoredValue(const SettingName& setting, StoredValue* value, LONG* error) {
  *value = StoredValue::Absent();
  RegistryKey key;
  LONG status =
      RegOpenKeyExA(HKEY_CURRENT_USER, KeyOf(setting).c_str(), 0, KEY_QUERY_VALUE, key.Receive());
  if (status == ERROR_FILE_NOT_FOUND) {
    return true;
  }
  // The size may change between the two queries when another program stores the value: asked
  // again then.
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    status = RegQueryValueExA(key.Get(), setting.name, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
      return true;
    }
    if (status != ERROR_SUCCESS) {
      break;
    }
    std::string bytes(size, '\0');
    status = RegQueryValueExA(key.Get(), setting.name, nullptr, &type,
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

LONG WriteStoredValue(const SettingName& setting, const StoredValue& value) {
  RegistryKey key;
  if (!value.present) {
    LONG status =
        RegOpenKeyExA(HKEY_CURRENT_USER, KeyOf(setting).c_str(), 0, KEY_SET_VALUE, key.Receive());
    if (status == ERROR_FILE_NOT_FOUND) {
      return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
      return status;
    }
    status = RegDeleteValueA(key.Get(), setting.name);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  }
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, KeyOf(setting).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  // Wine adds a terminator to a text stored without one when the byte after the data is zero, as
  // it is after a std::string's: a byte that is not zero follows, so the bytes stay as they were.
  std::string data = value.bytes + 'x';
  return RegSetValueExA(key.Get(), setting.name, 0, value.type,
                        reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(value.bytes.size()));
}

}  // namespace run_cases
