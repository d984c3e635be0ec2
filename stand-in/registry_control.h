// Test control of the host stand-in's registry: keys and values put and inspected directly, the
// open handles counted, and a log of the calls made. Failures are asked for through
// stand_in_control.h. Native builds only; nothing in the library includes this.
//
// Paths here are sub-key strings under HKEY_CURRENT_USER, as the library passes them; they follow
// the same rules as the registry calls (backslash-separated, names compared without regard to
// case). Nothing done through this control is counted, logged or subject to injected failures.
#pragma once

#include <windows.h>
#include "stand_in_control.h"

#include <optional>
#include <string>
#include <vector>

namespace platform_test {

struct RegistryValue {
  DWORD type;
  std::string data;  // the stored bytes, exactly as stored
};

// Creates the key and any missing parents.
void PutRegistryKey(const std::string& path);

// Creates the key if needed and stores the value with any type and any bytes, terminator or not.
void PutRegistryValue(const std::string& path, const std::string& name, DWORD type,
                      const std::string& data);

bool RegistryKeyExists(const std::string& path);

// Removes the key with everything below it; open handles to any of them see ERROR_KEY_DELETED.
void RemoveRegistryTree(const std::string& path);

// The value as stored, or nothing when the key or the value does not exist.
std::optional<RegistryValue> GetRegistryValue(const std::string& path, const std::string& name);

// Handles given out by RegOpenKeyExA or RegCreateKeyExA and not yet closed.
unsigned OpenRegistryKeyCount();

// One registry call as the library made it.
struct RegistryCall {
  Call function;  // one of the registry calls of call_list.h
  // The key the call names: its sub-key string for a call on HKEY_CURRENT_USER, or the open
  // key's path followed by a backslash and the sub-key string; the open key's own path for
  // RegQueryValueExA, RegSetValueExA and RegCloseKey.
  std::string key;
  std::string valueName;  // RegQueryValueExA and RegSetValueExA
  REGSAM access;          // RegOpenKeyExA and RegCreateKeyExA
  LSTATUS result;
  unsigned openKeysBefore;  // open handles when the call began
};

// Every registry call since the last reset, in order.
std::vector<RegistryCall> RegistryCalls();

// Every key below HKEY_CURRENT_USER and every value, one line each, sorted, names folded to lower
// case: "key" for a key, "key : name = type hex-bytes" for a value (the type in decimal). Two
// registries with the same contents give the same lines.
std::vector<std::string> RegistryContents();

}  // namespace platform_test
