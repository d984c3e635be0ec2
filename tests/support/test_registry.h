// The tests' and benchmarks' one access to the registry below HKEY_CURRENT_USER: keys and values
// put and inspected, and the manager's settings (manager_settings.h) cleared. On Windows
// through the real registry API, so that a test can check what another process stored; on the
// host through the stand-in's test control; a test reads the same on both builds. A failure here
// is a broken test environment: it is reported on stderr and ends the program.
#pragma once

#include "manager_settings.h"

#include <windows.h>

#include <optional>
#include <string>

namespace test_registry {

// The key of a settings section: the base key followed by the section.
std::string SectionKey(const std::string& section);

// Deletes the manager's settings, the base key with everything below it; true when nothing of
// them is left.
bool DeleteSettings();

struct StoredValue {
  DWORD type;
  std::string data;  // the bytes as the library reads them (the ANSI calls on Windows)
  // The bytes as the registry holds them (the wide calls on Windows: a text is its UTF-16 bytes);
  // the same as `data` on the host, whose stand-in has one view.
  std::string held;
};

// Creates the key and any missing parents.
void PutKey(const std::string& path);

// Creates the key if needed and stores exactly `data` as the value, with any type. A text
// without a terminator stays without one.
void PutValue(const std::string& path, const std::string& name, DWORD type,
              const std::string& data);

// A REG_DWORD of 4 bytes, little-endian.
void PutNumber(const std::string& path, const std::string& name, DWORD number);

// A REG_SZ stored with its terminator.
void PutText(const std::string& path, const std::string& name, const std::string& text);

// Creates the key if needed and stores exactly `held` as the value as the registry holds it (the
// wide call on Windows: a text is given as its UTF-16 bytes, any length).
void PutHeldValue(const std::string& path, const std::string& name, DWORD type,
                  const std::string& held);

bool KeyExists(const std::string& path);

std::optional<StoredValue> GetValue(const std::string& path, const std::string& name);

// The value as a number: true, with `*number` set, when it is a REG_DWORD of 4 bytes.
bool ReadNumber(const std::string& path, const std::string& name, DWORD* number);

// Exactly the bytes of a literal, zero bytes inside it included, its terminator not.
template <std::size_t N>
std::string Raw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// The value's bytes as a number: 4 bytes little-endian.
std::string NumberBytes(DWORD number);

// Removes the key with everything below it; nothing when it does not exist.
void DeleteTree(const std::string& path);

}  // namespace test_registry
