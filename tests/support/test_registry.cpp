/*
 * Builds the settings and number helpers on the basic key and value operations the header
 * declares, so they hold no registry calls of their own.
 */
#include "support/test_registry.h"

#include <cstring>

namespace test_registry {

std::string SectionKey(const std::string& section) {
  return std::string(kSettingsBaseKey) + "\\" + section;
}

bool DeleteSettings() {
  DeleteTree(kSettingsBaseKey);
  return !KeyExists(kSettingsBaseKey);
}

bool ReadNumber(const std::string& path, const std::string& name, DWORD* number) {
  std::optional<StoredValue> stored = GetValue(path, name);
  // On false, `*number` keeps its earlier value.
  if (!stored || stored->type != REG_DWORD || stored->data.size() != sizeof(DWORD)) {
    return false;
  }
  std::memcpy(number, stored->data.data(), sizeof(DWORD));
  return true;
}

std::string NumberBytes(DWORD number) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first: 0x01020304 becomes 04 03 02 01.
    bytes.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  }
  return bytes;
}

void PutNumber(const std::string& path, const std::string& name, DWORD number) {
  PutValue(path, name, REG_DWORD, NumberBytes(number));
}

void PutText(const std::string& path, const std::string& name, const std::string& text) {
  // PutValue adds no terminator, so it is appended here: "ab" is stored as 3 bytes.
  PutValue(path, name, REG_SZ, text + std::string(1, '\0'));
}

}  // namespace test_registry
