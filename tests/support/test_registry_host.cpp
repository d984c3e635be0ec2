// The tests' registry access on the host: the stand-in's test control.
#include "support/test_registry.h"

#include "registry_control.h"

namespace test_registry {

void PutKey(const std::string& path) { platform_test::PutRegistryKey(path); }

void PutValue(const std::string& path, const std::string& name, DWORD type,
              const std::string& data) {
  platform_test::PutRegistryValue(path, name, type, data);
}

void PutHeldValue(const std::string& path, const std::string& name, DWORD type,
                  const std::string& held) {
  platform_test::PutRegistryValue(path, name, type, held);
}

bool KeyExists(const std::string& path) { return platform_test::RegistryKeyExists(path); }

std::optional<StoredValue> GetValue(const std::string& path, const std::string& name) {
  std::optional<platform_test::RegistryValue> value = platform_test::GetRegistryValue(path, name);
  if (!value) {
    return std::nullopt;
  }
  // The same bytes fill both `data` and `held`: a value put as the two bytes "A\0" reads back as
  // those two in each.
  return StoredValue{value->type, value->data, value->data};
}

void DeleteTree(const std::string& path) { platform_test::RemoveRegistryTree(path); }

}  // namespace test_registry
