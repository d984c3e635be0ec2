#include "stored_settings.h"

#include <manager_settings.h>

#include <owned_handle.h>

namespace blctl {

LONG TryOpenSection(const char* section, REGSAM access) {
  RegistryKey key;
  return RegOpenKeyExA(HKEY_CURRENT_USER, tool_shared::SectionKey(section).c_str(), 0, access,
                       key.Receive());
}

RawValue ReadRawValue(const char* section, const char* name) {
  // Opened as the library opens it, so that a key it cannot use reads as failed here too.
  return tool_shared::ReadRawValue(tool_shared::SettingsView::kLibrary, section, name,
                                   KEY_ALL_ACCESS);
}

// A REG_EXPAND_SZ path gives "" too, just like a missing value or a failed open.
std::string ConfiguredProgram() {
  RawValue value = ReadRawValue(manager_settings::kCoreSection, manager_settings::kPathValue);
  return value.status == ERROR_SUCCESS && value.type == REG_SZ ? value.Text() : std::string();
}

}  // namespace blctl
