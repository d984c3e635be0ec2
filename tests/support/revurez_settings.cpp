/*
 * Reads, writes and clears one per-user settings tree with direct registry calls. Reads and writes
 * build a section's path from the same base key; a write creates a missing key, while a read
 * leaves the registry as it is and reports a missing key or value through `exists`. Deletion goes
 * depth first and is then checked by trying to open the base key again.
 */
#include "support/revurez_settings.h"

#include "settings/registry_key.h"

#include <cstring>
#include <vector>

namespace {

const char kBaseKey[] = "Software\\Calvora\\Tevra Revurez";

std::string SectionKey(const std::string& section) {
  return std::string(kBaseKey) + "\\" + section;
}

// Gathers every name before the caller deletes anything, since deleting during the enumeration
// would shift the indexes. Any error ends the list, not only the end of the keys.
std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[512];
  for (DWORD index = 0;; ++index) {
    // Reset each round, because the call replaces it with the length of the name it found.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return names;
    }
    names.emplace_back(name, length);
  }
}

// RegDeleteKeyA deletes only a key without sub-keys, so the sub-keys go first.
void DeleteTree(HKEY parent, const std::string& name) {
  {
    // The inner block ends the life of `key` before the key it refers to is deleted.
    RegistryKey key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS) {
      return;
    }
    for (const std::string& child : SubKeyNames(key.Get())) {
      DeleteTree(key.Get(), child);
    }
  }
  RegDeleteKeyA(parent, name.c_str());
}

bool WriteValue(const std::string& section, const std::string& valueName, DWORD type,
                const void* data, DWORD size) {
  RegistryKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExA(key.Get(), valueName.c_str(), 0, type, static_cast<const BYTE*>(data),
                        size) == ERROR_SUCCESS;
}

}  // namespace

bool DeleteRevurezSettings() {
  DeleteTree(HKEY_CURRENT_USER, kBaseKey);
  RegistryKey key;
  // Only "not found" counts as deleted; a key that exists but cannot be opened gives false.
  return RegOpenKeyExA(HKEY_CURRENT_USER, kBaseKey, 0, KEY_READ, key.Receive()) ==
         ERROR_FILE_NOT_FOUND;
}

bool StoredValue::IsDword(DWORD* value) const {
  if (!exists || type != REG_DWORD || bytes.size() != sizeof(DWORD)) {
    return false;
  }
  std::memcpy(value, bytes.data(), sizeof(DWORD));
  return true;
}

StoredValue ReadRevurezValue(const std::string& section, const std::string& valueName) {
  StoredValue stored;
  RegistryKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_QUERY_VALUE,
                    key.Receive()) != ERROR_SUCCESS) {
    return stored;
  }
  DWORD size = 0;
  // With a null buffer this call only asks for the size.
  if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &stored.type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return stored;
  }
  // The spare byte keeps the pointer non-null for an empty value, as a null one would ask for the
  // size again. A 4-byte value gets a 5-byte buffer, but `size` still says 4.
  std::vector<char> data(size + 1);
  if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &stored.type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    // `type` may already be filled in here, so callers must go by `exists`.
    return stored;
  }
  stored.exists = true;
  stored.bytes.assign(data.data(), size);
  return stored;
}

bool WriteRevurezDword(const std::string& section, const std::string& valueName, DWORD value) {
  return WriteValue(section, valueName, REG_DWORD, &value, sizeof value);
}

bool WriteRevurezString(const std::string& section, const std::string& valueName,
                        const std::string& text) {
  return WriteValue(section, valueName, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}
