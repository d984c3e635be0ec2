#include "stored_value.h"

#include <manager_settings.h>
#include <number_text.h>
#include <raw_settings.h>

namespace run_cases {

// Built once, on the first call, and never changed, so callers may keep pointers to its elements.
const std::vector<SettingName>& CaseSettings() {
  static const std::vector<SettingName> settings = {PathSetting(), ListenerSetting(0),
                                                    ListenerSetting(1), ListenerSetting(2)};
  return settings;
}

// `listener` indexes the table directly and must lie within it.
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
