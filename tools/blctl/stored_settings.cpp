#include "stored_settings.h"

#include <manager_settings.h>
#include <settings_key.h>

#include <owned_handle.h>

#include <vector>

namespace blctl {
namespace {

std::string SectionKey(const char* section) {
  return std::string(kSettingsBaseKey) + "\\" + section;
}

}  // namespace

std::string SectionKeyForUsers(const char* section) {
  return std::string(kSettingsBaseKeyForUsers) + "\\" + section;
}

LONG TryOpenSection(const char* section, REGSAM access) {
  RegistryKey key;
  return RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, access, key.Receive());
}

std::string RawValue::Text() const {
  size_t end = data.find('\0');
  return end == std::string::npos ? data : data.substr(0, end);
}

RawValue ReadRawValue(const char* section, const char* name) {
  // Opened as the library opens it, so that a key it cannot use reads as failed here too.
  RegistryKey key;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_ALL_ACCESS,
                              key.Receive());
  if (status != ERROR_SUCCESS) {
    return {status, REG_NONE, ""};
  }
  // The size first, then the bytes; a value that grows between the two is asked for again.
  RawValue value{ERROR_MORE_DATA, REG_NONE, ""};
  std::vector<BYTE> data(1024);
  for (int attempt = 0; attempt < 4 && value.status == ERROR_MORE_DATA; ++attempt) {
    DWORD size = static_cast<DWORD>(data.size());
    value.status = RegQueryValueExA(key.Get(), name, nullptr, &value.type, data.data(), &size);
    if (value.status == ERROR_SUCCESS) {
      value.data.assign(reinterpret_cast<const char*>(data.data()), size);
    } else if (value.status == ERROR_MORE_DATA) {
      data.resize(size + 1);
    }
  }
  return value;
}

std::string ConfiguredProgram() {
  RawValue value = ReadRawValue(manager_settings::kCoreSection, manager_settings::kPathValue);
  return value.status == ERROR_SUCCESS && value.type == REG_SZ ? value.Text() : std::string();
}

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    default:
      return "type " + std::to_string(type);
  }
}

}  // namespace blctl
