#include "stored_value.h"

#include <manager_settings.h>
#include <number_text.h>
#include <raw_settings.h>

namespace run_cases {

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

namespace {

// A value in `view` (tools/shared's raw settings): a key or value that does not exist reads as
// absent.
bool ReadValue(tool_shared::SettingsView view, const SettingName& setting, StoredValue* value,
               LONG* error) {
  *value = StoredValue::Absent();
  tool_shared::RawValue raw =
      tool_shared::ReadRawValue(view, setting.section, setting.name, KEY_QUERY_VALUE);
  if (raw.status == ERROR_FILE_NOT_FOUND) {
    return true;
  }
  if (raw.status != ERROR_SUCCESS) {
    *error = raw.status;
    return false;
  }
  value->present = true;
  value->type = raw.type;
  value->bytes = raw.bytes;
  return true;
}

LONG WriteValue(tool_shared::SettingsView view, const SettingName& setting,
                const StoredValue& value) {
  return value.present ? tool_shared::WriteRawValue(view, setting.section, setting.name, value.type,
                                                    value.bytes)
                       : tool_shared::DeleteRawValue(view, setting.section, setting.name);
}

}  // namespace

bool ReadStoredValue(const SettingName& setting, StoredValue* value, LONG* error) {
  return ReadValue(tool_shared::SettingsView::kLibrary, setting, value, error);
}

LONG WriteStoredValue(const SettingName& setting, const StoredValue& value) {
  return WriteValue(tool_shared::SettingsView::kLibrary, setting, value);
}

bool ReadHeldValue(const SettingName& setting, StoredValue* value, LONG* error) {
  return ReadValue(tool_shared::SettingsView::kHeld, setting, value, error);
}

LONG WriteHeldValue(const SettingName& setting, const StoredValue& value) {
  return WriteValue(tool_shared::SettingsView::kHeld, setting, value);
}

}  // namespace run_cases
