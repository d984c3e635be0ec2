// The tests' registry access on Windows: the real registry of the current user.
#include "support/test_registry.h"

#include "owned_handle.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace test_registry {

namespace {

// Ends the whole test program, since later checks would otherwise run on registry state that was
// not set up or removed as asked.
[[noreturn]] void Fail(const char* what, const std::string& path, LSTATUS status) {
  std::fprintf(stderr, "test registry: %s \"%s\" failed with %ld\n", what, path.c_str(),
               static_cast<long>(status));
  std::abort();
}

// RegCreateKeyExA opens the key if it exists and creates missing parent keys on the way, so a
// second call for one path keeps the values stored there. The caller owns the returned handle.
RegistryKey CreateKey(const std::string& path) {
  RegistryKey key;
  LSTATUS status =
      RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
  if (status != ERROR_SUCCESS) {
    Fail("creating", path, status);
  }
  return key;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The value's bytes in one view: the ANSI call (as the library reads it) or the wide one (as the
// registry holds it). False when it cannot be read.
template <typename Char, typename Query>
bool QueryBytes(HKEY key, const std::basic_string<Char>& name, Query query, DWORD* type,
                std::string* bytes) {
  DWORD size = 0;
  LSTATUS status = query(key, name.c_str(), nullptr, type, nullptr, &size);
  bytes->clear();
  if (status == ERROR_SUCCESS && size > 0) {
    std::vector<BYTE> data(size);
    status = query(key, name.c_str(), nullptr, type, data.data(), &size);
    bytes->assign(data.begin(), data.begin() + size);
  }
  return status == ERROR_SUCCESS;
}

}  // namespace

void PutKey(const std::string& path) { CreateKey(path).Close(); }

void PutValue(const std::string& path, const std::string& name, DWORD type,
              const std::string& data) {
  // A byte other than zero after the data: Wine would otherwise add a terminator to a text
  // stored without one, and the value would not be stored as given.
  std::vector<BYTE> bytes(data.begin(), data.end());
  // The size passed below is data.size(), so this byte is not stored: for "ab" three bytes are
  // held and two are written.
  bytes.push_back('X');
  LSTATUS status = RegSetValueExA(CreateKey(path).Get(), name.c_str(), 0, type, bytes.data(),
                                  static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS) {
    Fail("setting a value in", path, status);
  }
  // Reads the value back to prove it was stored unchanged. A mismatch is reported with status 0,
  // because no registry call failed.
  std::optional<StoredValue> stored = GetValue(path, name);
  if (!stored || stored->type != type || stored->data != data) {
    Fail("storing the value as given in", path, ERROR_SUCCESS);
  }
}

void PutHeldValue(const std::string& path, const std::string& name, DWORD type,
                  const std::string& held) {
  // Two bytes other than zero after the data: the wide call, too, adds a terminator to a text
  // whose next UTF-16 unit is zero.
  std::vector<BYTE> bytes(held.begin(), held.end());
  bytes.push_back('X');
  bytes.push_back('X');
  LSTATUS status = RegSetValueExW(CreateKey(path).Get(), Wide(name).c_str(), 0, type, bytes.data(),
                                  static_cast<DWORD>(held.size()));
  if (status != ERROR_SUCCESS) {
    Fail("setting a value in", path, status);
  }
  std::optional<StoredValue> stored = GetValue(path, name);
  if (!stored || stored->type != type || stored->held != held) {
    Fail("storing the value as given in", path, ERROR_SUCCESS);
  }
}

bool KeyExists(const std::string& path) {
  RegistryKey key;
  return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Receive()) ==
         ERROR_SUCCESS;
}

std::optional<StoredValue> GetValue(const std::string& path, const std::string& name) {
  RegistryKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_READ, key.Receive()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  StoredValue value{REG_NONE, {}, {}};
  DWORD heldType = REG_NONE;
  if (!QueryBytes(key.Get(), Wide(name), RegQueryValueExW, &heldType, &value.held) ||
      !QueryBytes(key.Get(), name, RegQueryValueExA, &value.type, &value.data) ||
      heldType != value.type) {
    return std::nullopt;
  }
  return value;
}

void DeleteTree(const std::string& path) {
  std::vector<std::string> children;
  {
    RegistryKey key;
    LSTATUS status =
        RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, key.Receive());
    if (status == ERROR_FILE_NOT_FOUND) {
      return;
    }
    if (status != ERROR_SUCCESS) {
      Fail("opening", path, status);
    }
    // Subkeys first: a key with subkeys cannot be deleted.
    char child[512];
    DWORD length = sizeof child;
    for (DWORD index = 0; RegEnumKeyExA(key.Get(), index, child, &length, nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
         ++index, length = sizeof child) {
      children.push_back(child);
    }
  }
  for (const std::string& name : children) {
    DeleteTree(path + "\\" + name);
  }
  LSTATUS status = RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    Fail("deleting", path, status);
  }
}

}  // namespace test_registry
