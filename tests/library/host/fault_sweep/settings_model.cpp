#include "host/fault_sweep/settings_model.h"

#include "blapi.h"
#include "registry_control.h"

#include <algorithm>

namespace fault_sweep {

namespace {

constexpr int kOk = 0;
constexpr int kWrongType = -3;
constexpr int kBufferTooSmall = -2;
constexpr int kRegistryError = -5;
using manager_settings::kListenerSection;

std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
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

std::string Dword(DWORD number) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) {
    bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// The store's conversion of a number setting stored as text: atol in the "C" locale over the
// bytes up to the first zero.
DWORD DecimalValue(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && (bytes[at] == ' ' || (bytes[at] >= '\t' && bytes[at] <= '\r'))) {
    ++at;
  }
  bool negative = false;
  if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-')) {
    negative = bytes[at] == '-';
    ++at;
  }
  long long value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && value < 0x80000000LL) {
    value = value * 10 + (bytes[at] - '0');
    ++at;
  }
  return static_cast<DWORD>(negative ? -value : value);
}

std::string UpToZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string SectionPath(const std::string& section) { return kBasePath + section; }

}  // namespace

// ---- registry ----

bool ModelRegistry::CreateKey(const std::string& path) {
  bool created = false;
  for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    std::string prefix = path.substr(0, end);
    auto inserted = keys_.insert({Folded(prefix), Key{prefix, {}}});
    created = inserted.second;
    if (end == std::string::npos) {
      break;
    }
  }
  return created;
}

void ModelRegistry::PutValue(const std::string& path, const std::string& name, DWORD type,
                             const std::string& data) {
  CreateKey(path);
  keys_[Folded(path)].values[Folded(name)] = ModelValue{type, data};
}

bool ModelRegistry::KeyExists(const std::string& path) const {
  return keys_.count(Folded(path)) != 0;
}

const ModelValue* ModelRegistry::Value(const std::string& path, const std::string& name) const {
  auto key = keys_.find(Folded(path));
  if (key == keys_.end()) {
    return nullptr;
  }
  auto value = key->second.values.find(Folded(name));
  return value == key->second.values.end() ? nullptr : &value->second;
}

void ModelRegistry::DeleteKey(const std::string& path) {
  std::string folded = Folded(path);
  for (const auto& key : keys_) {
    if (key.first.compare(0, folded.size() + 1, folded + "\\") == 0) {
      return;  // has keys below it: refused, as the registry refuses it
    }
  }
  keys_.erase(folded);
}

std::vector<std::string> ModelRegistry::Contents() const {
  std::vector<std::string> lines;
  for (const auto& key : keys_) {
    lines.push_back(key.first);
    for (const auto& value : key.second.values) {
      lines.push_back(key.first + " : " + value.first + " = " + std::to_string(value.second.type) +
                      " " + Hex(value.second.data));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

void ModelRegistry::Install() const {
  for (const auto& key : keys_) {
    platform_test::PutRegistryKey(key.second.path);
    for (const auto& value : key.second.values) {
      platform_test::PutRegistryValue(key.second.path, value.first, value.second.type,
                                      value.second.data);
    }
  }
}

// ---- faults ----

LONG ModelFaults::Next(FaultPoint call) {
  LONG error = 0;
  for (Planned& planned : planned_) {
    if (planned.injection.call != call) {
      continue;
    }
    ++planned.seen;
    bool fails = planned.seen == planned.injection.nth ||
                 (planned.injection.persistent && planned.seen > planned.injection.nth);
    if (fails && error == 0) {
      error = planned.injection.error != 0 ? planned.injection.error : 1;
    }
  }
  return error;
}

// ---- store ----

int ModelStore::ReadString(const std::string& section, const std::string& name, int bufferSize,
                           const std::string& defaultText, std::string* text) {
  std::string path = SectionPath(section);
  auto deliverDefault = [&] {
    if (bufferSize < static_cast<int>(defaultText.size()) + 1) {
      return kBufferTooSmall;
    }
    *text = defaultText;
    return kOk;
  };
  LONG opened = faults_.Next(FaultPoint::RegOpenKeyExA);
  if (opened == 0 && !registry_.KeyExists(path)) {
    opened = ERROR_FILE_NOT_FOUND;
  }
  if (opened == ERROR_FILE_NOT_FOUND) {
    return deliverDefault();
  }
  if (opened != 0) {
    return kRegistryError;
  }
  LONG queried = faults_.Next(FaultPoint::RegQueryValueExA);
  const ModelValue* value = registry_.Value(path, name);
  if (queried == 0 && value == nullptr) {
    queried = ERROR_FILE_NOT_FOUND;
  } else if (queried == 0 && static_cast<int>(value->data.size()) > bufferSize) {
    queried = ERROR_MORE_DATA;
  }
  if (queried == 0 && value->type != REG_SZ) {
    return kWrongType;
  }
  if (queried == ERROR_MORE_DATA) {
    return kBufferTooSmall;
  }
  if (queried == 0) {
    *text = UpToZero(value->data);
    return kOk;
  }
  if (queried == ERROR_FILE_NOT_FOUND) {
    return deliverDefault();
  }
  return kRegistryError;
}

int ModelStore::ReadNumber(const std::string& section, const std::string& name, DWORD* number,
                           DWORD defaultNumber) {
  std::string path = SectionPath(section);
  LONG opened = faults_.Next(FaultPoint::RegOpenKeyExA);
  if (opened == 0 && !registry_.KeyExists(path)) {
    opened = ERROR_FILE_NOT_FOUND;
  }
  if (opened == ERROR_FILE_NOT_FOUND) {
    *number = defaultNumber;
    return kOk;
  }
  if (opened != 0) {
    return kRegistryError;
  }
  const ModelValue* value = registry_.Value(path, name);
  LONG queried = faults_.Next(FaultPoint::RegQueryValueExA);
  if (queried == 0 && value == nullptr) {
    queried = ERROR_FILE_NOT_FOUND;
  } else if (queried == 0 && value->data.size() > 4) {
    queried = ERROR_MORE_DATA;
  }
  // A failed query reports no type; one that found the value too long does.
  if (queried == ERROR_MORE_DATA && value->type == REG_SZ) {
    LONG requeried = faults_.Next(FaultPoint::RegQueryValueExA);
    if (requeried == 0 && value->data.size() > 16) {
      requeried = ERROR_MORE_DATA;
    }
    if (requeried != 0) {
      return kRegistryError;
    }
    *number = DecimalValue(UpToZero(value->data));
    return kOk;
  }
  if (queried == ERROR_FILE_NOT_FOUND) {
    *number = defaultNumber;
    return kOk;
  }
  if (queried != 0) {
    return kRegistryError;
  }
  if (value->type == REG_DWORD) {
    DWORD read = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i) {
      read |= static_cast<DWORD>(static_cast<unsigned char>(value->data[i])) << (8 * i);
    }
    *number = read;
    return kOk;
  }
  if (value->type == REG_SZ) {
    *number = DecimalValue(UpToZero(value->data));
    return kOk;
  }
  return kWrongType;
}

int ModelStore::WriteNumber(const std::string& section, const std::string& name, DWORD number) {
  std::string path = SectionPath(section);
  if (faults_.Next(FaultPoint::RegCreateKeyExA) != 0) {
    return kRegistryError;
  }
  bool created = registry_.CreateKey(path);
  auto deleteIfCreated = [&] {
    if (created && faults_.Next(FaultPoint::RegDeleteKeyA) == 0) {
      registry_.DeleteKey(path);
    }
  };
  LONG queried = faults_.Next(FaultPoint::RegQueryValueExA);
  const ModelValue* value = registry_.Value(path, name);
  if (queried == 0 && value == nullptr) {
    queried = ERROR_FILE_NOT_FOUND;
  }
  if (queried == 0 && value->type != REG_DWORD) {
    return kWrongType;
  }
  if (queried != 0 && queried != ERROR_FILE_NOT_FOUND) {
    deleteIfCreated();
    return kRegistryError;
  }
  if (faults_.Next(FaultPoint::RegSetValueExA) == 0) {
    registry_.PutValue(path, name, REG_DWORD, Dword(number));
    return kOk;
  }
  deleteIfCreated();
  return kRegistryError;
}

// ---- library ----

ModelValue ToggledFlag(const std::optional<ModelValue>& stored, DWORD defaultState) {
  DWORD flag = defaultState;
  if (stored && stored->type == REG_DWORD && stored->data.size() == 4) {
    flag = 0;
    for (int i = 0; i < 4; ++i) {
      flag |= static_cast<DWORD>(static_cast<unsigned char>(stored->data[i])) << (8 * i);
    }
  }
  return ModelValue{REG_DWORD, Dword(flag == 1 ? 0 : 1)};
}

const char* ListenerName(DWORD type) { return manager_settings::kListenerRows[type].valueName; }

// Kept apart from the schema's defaults, so that the sweep would show a slip in them.
DWORD ListenerDefault(DWORD type) { return type == CONN_LOCAL ? 1 : 0; }

std::string SwitchesFor(DWORD flags) {
  std::string switches;
  if (flags & 0x2) {
    switches += " -d";
  } else if (flags & 0x1) {
    switches += " -r";
  }
  if (flags & 0x10) {
    switches += " -v";
  }
  if (flags & 0x100) {
    switches += " -l1";
  }
  if (flags & 0x200) {
    switches += " -l2";
  }
  if (flags & 0x10000) {
    switches += " -c";
  }
  return switches;
}

DWORD ModelLibrary::ReadListener(DWORD type) {
  DWORD flag = ListenerDefault(type);
  store_.ReadNumber(kListenerSection, ListenerName(type), &flag, ListenerDefault(type));
  return flag;
}

DWORD ModelLibrary::GetCommStatus(DWORD type, DWORD* state) {
  if (type > CONN_NETWORK) {
    return BL_ERR_BAD_CONN_TYPE;
  }
  *state = ReadListener(type);
  return BL_OK;
}

DWORD ModelLibrary::SetCommStatus(DWORD type, DWORD state) {
  if (state > 1) {
    return BL_ERR_BAD_CONN_STATE;
  }
  if (type > CONN_NETWORK) {
    return BL_ERR_BAD_CONN_TYPE;
  }
  if (ReadListener(type) == state) {
    return BL_OK;
  }
  if (running_) {
    std::string path = SectionPath(kListenerSection);
    const ModelValue* stored = registry_.Value(path, ListenerName(type));
    std::optional<ModelValue> before;
    if (stored != nullptr) {
      before = *stored;
    }
    ModelValue toggled = ToggledFlag(before, ListenerDefault(type));
    registry_.PutValue(path, ListenerName(type), toggled.type, toggled.data);
  } else if (store_.WriteNumber(kListenerSection, ListenerName(type), state) != kOk) {
    return BL_ERR_SETTING_WRITE;
  }
  return ReadListener(type) == state ? BL_OK : BL_ERR_NOT_CONFIRMED;
}

DWORD ModelLibrary::Launch(DWORD flags) {
  std::string path;
  if (store_.ReadString(manager_settings::kCoreSection, manager_settings::kPathValue,
                        manager_settings::kPathBufferSize, manager_settings::kPathDefault,
                        &path) != kOk) {
    return BL_ERR_NO_PATH;
  }
  bool refused = faults_.Next(FaultPoint::CreateProcessA) != 0 || path.empty();
  launches_.push_back({path, SwitchesFor(flags), !refused});
  if (refused) {
    return BL_ERR_LAUNCH_FAILED;
  }
  running_ = true;
  return BL_OK;
}

DWORD ModelLibrary::SetAppStatus(DWORD action, DWORD flags) {
  switch (action) {
    case APP_STOP:
      running_ = false;
      return BL_OK;
    case APP_START:
      return running_ ? BL_OK : Launch(flags);
    case APP_RESTART:
      running_ = false;
      return Launch(flags);
    default:
      return BL_ERR_BAD_APP_ACTION;
  }
}

}  // namespace fault_sweep
