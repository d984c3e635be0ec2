// Host stand-in for the Win32 registry calls, with the test control of registry_control.h.
#include "registry_control.h"
#include "stand_in.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

using platform_test::Call;
using platform_test::RegistryCall;
using platform_test::RegistryValue;

// Names compare without regard to the case of A to Z, as the registry's do.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return folded;
}

struct Key {
  std::string path;  // from HKEY_CURRENT_USER, as spelt when the key was created
  Key* parent = nullptr;
  std::map<std::string, std::shared_ptr<Key>> subkeys;  // by folded name
  std::map<std::string, RegistryValue> values;          // by folded name
  bool deleted = false;
};

struct State {
  std::mutex mutex;
  std::shared_ptr<Key> root = std::make_shared<Key>();
  std::map<std::uintptr_t, std::shared_ptr<Key>> handles;  // open handles by value
  std::uintptr_t nextHandle = 1;  // never reused, so a closed handle stays invalid
  std::vector<RegistryCall> calls;
};

State& Host() {
  static State state;
  return state;
}

std::string Text(LPCSTR text) { return text != nullptr ? std::string(text) : std::string(); }

// The components of a sub-key string; false for a leading backslash (ERROR_BAD_PATHNAME).
// Empty components, from doubled or trailing backslashes, are skipped.
bool SplitPath(const std::string& path, std::vector<std::string>* components) {
  if (!path.empty() && path[0] == '\\') {
    return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    if (end > start) {
      components->push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return true;
}

std::shared_ptr<Key> Find(std::shared_ptr<Key> key, const std::vector<std::string>& components) {
  for (const std::string& component : components) {
    auto child = key->subkeys.find(Folded(component));
    if (child == key->subkeys.end()) {
      return nullptr;
    }
    key = child->second;
  }
  return key;
}

// Walks down the components, creating each missing key; `created` tells whether the last one
// was new.
std::shared_ptr<Key> Create(std::shared_ptr<Key> key, const std::vector<std::string>& components,
                            bool* created) {
  *created = false;
  for (const std::string& component : components) {
    std::shared_ptr<Key>& child = key->subkeys[Folded(component)];
    *created = child == nullptr;
    if (*created) {
      child = std::make_shared<Key>();
      child->path = key->path.empty() ? component : key->path + "\\" + component;
      child->parent = key.get();
    }
    key = child;
  }
  return key;
}

void MarkDeleted(Key& key) {
  key.deleted = true;
  for (auto& child : key.subkeys) {
    MarkDeleted(*child.second);
  }
}

// Takes a key out of its parent's subkeys.
void Unlink(const std::shared_ptr<Key>& key) {
  for (auto entry = key->parent->subkeys.begin(); entry != key->parent->subkeys.end(); ++entry) {
    if (entry->second == key) {
      key->parent->subkeys.erase(entry);
      return;
    }
  }
}

HKEY HandleValue(std::uintptr_t value) { return reinterpret_cast<HKEY>(value); }

HKEY NewHandle(State& state, std::shared_ptr<Key> key) {
  std::uintptr_t value = state.nextHandle++;
  state.handles[value] = std::move(key);
  return HandleValue(value);
}

// The key behind a handle: ERROR_INVALID_HANDLE for one never given out or already closed,
// ERROR_KEY_DELETED for one whose key has been deleted.
LSTATUS Resolve(State& state, HKEY handle, std::shared_ptr<Key>* key) {
  if (handle == HKEY_CURRENT_USER) {
    *key = state.root;
    return ERROR_SUCCESS;
  }
  auto open = state.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (open == state.handles.end()) {
    return ERROR_INVALID_HANDLE;
  }
  if (open->second->deleted) {
    return ERROR_KEY_DELETED;
  }
  *key = open->second;
  return ERROR_SUCCESS;
}

std::string PathOf(State& state, HKEY handle) {
  auto open = state.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return open != state.handles.end() ? open->second->path : std::string();
}

std::string NamedKey(State& state, HKEY handle, LPCSTR subKey) {
  if (handle == HKEY_CURRENT_USER) {
    return Text(subKey);
  }
  return PathOf(state, handle) + "\\" + Text(subKey);
}

// Logs a call at its start; its result is filled in by Finish.
class LoggedCall {
 public:
  LoggedCall(State& state, Call function, std::string key, LPCSTR valueName = nullptr,
             REGSAM access = 0)
      : state_(state), index_(state.calls.size()) {
    state.calls.push_back({function, std::move(key), Text(valueName), access, ERROR_SUCCESS,
                           static_cast<unsigned>(state.handles.size())});
  }
  LSTATUS Finish(LSTATUS result) {
    state_.calls[index_].result = result;
    return result;
  }

 private:
  State& state_;
  std::size_t index_;
};

// The key behind `handle` and the components of `subKey` below it: Resolve's error, or
// ERROR_BAD_PATHNAME for a sub-key string SplitPath refuses (a null one is empty).
LSTATUS ResolvePath(State& state, HKEY handle, LPCSTR subKey, std::shared_ptr<Key>* parent,
                    std::vector<std::string>* components) {
  LSTATUS status = Resolve(state, handle, parent);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  return SplitPath(Text(subKey), components) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

LSTATUS OpenKey(State& state, HKEY handle, LPCSTR subKey, PHKEY result) {
  std::shared_ptr<Key> parent;
  std::vector<std::string> components;
  LSTATUS status = ResolvePath(state, handle, subKey, &parent, &components);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  if (components.empty() && handle == HKEY_CURRENT_USER) {
    *result = HKEY_CURRENT_USER;  // the predefined key itself, not a new handle
    return ERROR_SUCCESS;
  }
  std::shared_ptr<Key> key = Find(parent, components);
  if (key == nullptr) {
    return ERROR_FILE_NOT_FOUND;
  }
  *result = NewHandle(state, key);
  return ERROR_SUCCESS;
}

LSTATUS QueryValue(State& state, HKEY handle, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
  std::shared_ptr<Key> key;
  LSTATUS status = Resolve(state, handle, &key);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  auto value = key->values.find(Folded(Text(valueName)));
  if (value == key->values.end()) {
    if (type != nullptr) {
      *type = REG_NONE;
    }
    if (data == nullptr && dataSize != nullptr) {
      *dataSize = 0;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  const RegistryValue& stored = value->second;
  if (type != nullptr) {
    *type = stored.type;
  }
  auto size = static_cast<DWORD>(stored.data.size());
  if (data != nullptr) {
    if (*dataSize < size) {
      *dataSize = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, stored.data.data(), size);
  }
  if (dataSize != nullptr) {
    *dataSize = size;
  }
  return ERROR_SUCCESS;
}

LSTATUS CreateKey(State& state, HKEY handle, LPCSTR subKey, PHKEY result, LPDWORD disposition) {
  std::shared_ptr<Key> parent;
  std::vector<std::string> components;
  LSTATUS status = ResolvePath(state, handle, subKey, &parent, &components);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  bool created = false;
  std::shared_ptr<Key> key = Create(parent, components, &created);
  *result = NewHandle(state, key);
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

LSTATUS SetValue(State& state, HKEY handle, LPCSTR valueName, DWORD type, const BYTE* data,
                 DWORD dataSize) {
  std::shared_ptr<Key> key;
  LSTATUS status = Resolve(state, handle, &key);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  if (data == nullptr && dataSize != 0) {
    return ERROR_NOACCESS;
  }
  std::string bytes =
      dataSize != 0 ? std::string(reinterpret_cast<const char*>(data), dataSize) : std::string();
  key->values[Folded(Text(valueName))] = RegistryValue{type, bytes};
  return ERROR_SUCCESS;
}

LSTATUS DeleteKey(State& state, HKEY handle, LPCSTR subKey) {
  std::shared_ptr<Key> parent;
  std::vector<std::string> components;
  LSTATUS status = ResolvePath(state, handle, subKey, &parent, &components);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  if (subKey == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::shared_ptr<Key> key = Find(parent, components);
  if (key == nullptr) {
    return ERROR_FILE_NOT_FOUND;
  }
  if (key == state.root || !key->subkeys.empty()) {
    return ERROR_ACCESS_DENIED;
  }
  key->deleted = true;
  Unlink(key);
  return ERROR_SUCCESS;
}

LSTATUS CloseKey(State& state, HKEY handle) {
  if (handle == HKEY_CURRENT_USER) {
    return ERROR_SUCCESS;
  }
  return state.handles.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1 ? ERROR_SUCCESS
                                                                            : ERROR_INVALID_HANDLE;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// The lines of RegistryContents for `key` and everything below it; `path` is its folded path.
// The maps are ordered by folded name, so the order is fixed.
void ListContents(const Key& key, const std::string& path, std::vector<std::string>* lines) {
  if (!path.empty()) {
    lines->push_back(path);
  }
  for (const auto& value : key.values) {
    lines->push_back(path + " : " + value.first + " = " + std::to_string(value.second.type) + " " +
                     Hex(value.second.data));
  }
  for (const auto& child : key.subkeys) {
    ListContents(*child.second, path.empty() ? child.first : path + "\\" + child.first, lines);
  }
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> components;
  SplitPath(path, &components);
  return components;
}

}  // namespace

namespace {

// Every registry call: logged, counted, and failed at once with the injected error when one is due
// for it; otherwise `answer` decides, under the stand-in's lock. A call with a sub-key string is
// logged under the key it names, one without it (a null `subKey`) under the open key's path.
template <typename Answer>
LSTATUS Serve(Call function, HKEY key, LPCSTR subKey, LPCSTR valueName, REGSAM access,
              Answer answer) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::string named = subKey != nullptr ? NamedKey(state, key, subKey) : PathOf(state, key);
  LoggedCall call(state, function, std::move(named), valueName, access);
  LSTATUS error = ERROR_SUCCESS;
  if (platform_host::CallFails(function, &error)) {
    return call.Finish(error);
  }
  return call.Finish(answer(state));
}

// An open or a create: the new handle on success, null on failure, as Windows leaves it.
template <typename Open>
LSTATUS OpenInto(PHKEY result, Open open) {
  if (result == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  LSTATUS status = open();
  if (status != ERROR_SUCCESS) {
    *result = nullptr;
  }
  return status;
}

}  // namespace

extern "C" LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access,
                                        PHKEY result) {
  return Serve(Call::RegOpenKeyExA, key, subKey != nullptr ? subKey : "", nullptr, access,
               [&](State& state) {
                 return OpenInto(result, [&] { return OpenKey(state, key, subKey, result); });
               });
}

extern "C" LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved,
                                           LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return Serve(Call::RegQueryValueExA, key, nullptr, valueName, 0, [&](State& state) {
    return QueryValue(state, key, valueName, reserved, type, data, dataSize);
  });
}

extern "C" LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/,
                                          LPSTR /*keyClass*/, DWORD /*options*/, REGSAM access,
                                          LPSECURITY_ATTRIBUTES /*security*/, PHKEY result,
                                          LPDWORD disposition) {
  return Serve(Call::RegCreateKeyExA, key, subKey != nullptr ? subKey : "", nullptr, access,
               [&](State& state) {
                 return OpenInto(
                     result, [&] { return CreateKey(state, key, subKey, result, disposition); });
               });
}

extern "C" LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type,
                                         const BYTE* data, DWORD dataSize) {
  return Serve(Call::RegSetValueExA, key, nullptr, valueName, 0,
               [&](State& state) { return SetValue(state, key, valueName, type, data, dataSize); });
}

extern "C" LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  return Serve(Call::RegDeleteKeyA, key, subKey != nullptr ? subKey : "", nullptr, 0,
               [&](State& state) { return DeleteKey(state, key, subKey); });
}

extern "C" LSTATUS WINAPI RegCloseKey(HKEY key) {
  return Serve(Call::RegCloseKey, key, nullptr, nullptr, 0,
               [&](State& state) { return CloseKey(state, key); });
}

namespace platform_test {

void PutRegistryKey(const std::string& path) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  bool created = false;
  Create(state.root, Components(path), &created);
}

void PutRegistryValue(const std::string& path, const std::string& name, DWORD type,
                      const std::string& data) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  bool created = false;
  std::shared_ptr<Key> key = Create(state.root, Components(path), &created);
  key->values[Folded(name)] = RegistryValue{type, data};
}

bool RegistryKeyExists(const std::string& path) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  return Find(state.root, Components(path)) != nullptr;
}

void RemoveRegistryTree(const std::string& path) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::shared_ptr<Key> key = Find(state.root, Components(path));
  if (key != nullptr && key != state.root) {
    MarkDeleted(*key);
    Unlink(key);
  }
}

std::optional<RegistryValue> GetRegistryValue(const std::string& path, const std::string& name) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::shared_ptr<Key> key = Find(state.root, Components(path));
  if (key == nullptr) {
    return std::nullopt;
  }
  auto value = key->values.find(Folded(name));
  if (value == key->values.end()) {
    return std::nullopt;
  }
  return value->second;
}

unsigned OpenRegistryKeyCount() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  return static_cast<unsigned>(state.handles.size());
}

std::vector<RegistryCall> RegistryCalls() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.calls;
}

std::vector<std::string> RegistryContents() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::vector<std::string> lines;
  ListContents(*state.root, "", &lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace platform_test

void platform_host::ResetRegistry() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.root = std::make_shared<Key>();
  state.handles.clear();  // handle values go on counting up, so an old one stays invalid
  state.calls.clear();
}
