#include "raw_settings.h"

#include <settings_key.h>

namespace tool_shared {

std::string RawValue::Text() const {
  size_t end = bytes.find('\0');
  return end == std::string::npos ? bytes : bytes.substr(0, end);
}

std::string SectionKey(const char* section) {
  return std::string(kSettingsBaseKey) + "\\" + section;
}

std::string SectionKeyForUsers(const char* section) {
  return std::string(kSettingsBaseKeyForUsers) + "\\" + section;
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

RawValue QueryRawValue(const RawQuery& query) {
  const int kQueries = 4;
  RawValue value;
  value.status = ERROR_MORE_DATA;
  std::string buffer(1024, '\0');
  for (int attempt = 0; attempt < kQueries && value.status == ERROR_MORE_DATA; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    value.status = query(reinterpret_cast<BYTE*>(&buffer[0]), &size, &value.type);
    if (value.status == ERROR_SUCCESS) {
      value.bytes = buffer.substr(0, size < buffer.size() ? size : buffer.size());
    } else if (value.status == ERROR_MORE_DATA) {
      buffer.assign(static_cast<size_t>(size) + 1, '\0');
    }
  }
  if (value.status != ERROR_SUCCESS) {
    value.bytes.clear();
  }
  return value;
}

}  // namespace tool_shared
