#include "behaviour.h"

#include <cstring>

namespace {

const char kPrefix[] = "BLAPI_REFMGR_";
const char kReplyPrefix[] = "BLAPI_REFMGR_REPLY_";
const char kLatePrefix[] = "BLAPI_REFMGR_LATE_";

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return text.size() >= length && _strnicmp(text.c_str(), prefix, length) == 0;
}

bool EqualsIgnoringCase(const std::string& text, const char* other) {
  return _stricmp(text.c_str(), other) == 0;
}

// Milliseconds, or "never".
bool ParseDelay(const std::string& text, DWORD* delay) {
  if (EqualsIgnoringCase(text, "never")) {
    *delay = kNever;
    return true;
  }
  DWORD value = 0;
  if (!ParseNumber(text, &value) || value == kNever) {
    return false;
  }
  *delay = value;
  return true;
}

bool ParseQuitMode(const std::string& text, QuitMode* mode) {
  if (EqualsIgnoringCase(text, "accept")) {
    *mode = QuitMode::kAccept;
  } else if (EqualsIgnoringCase(text, "refuse")) {
    *mode = QuitMode::kRefuse;
  } else if (EqualsIgnoringCase(text, "refuse-close")) {
    *mode = QuitMode::kRefuseAndClose;
  } else {
    return false;
  }
  return true;
}

bool ParseSwitch(const std::string& text, bool* on) {
  if (text == "1") {
    *on = true;
  } else if (text == "0") {
    *on = false;
  } else {
    return false;
  }
  return true;
}

// A comma-separated list of "local", "modem" and "network", or "all".
bool ParseListenerList(const std::string& text, bool* stores) {
  bool chosen[kListenerCount] = {false, false, false};
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string item = text.substr(start, end - start);
    if (EqualsIgnoringCase(item, "local")) {
      chosen[kLocalListener] = true;
    } else if (EqualsIgnoringCase(item, "modem")) {
      chosen[kModemListener] = true;
    } else if (EqualsIgnoringCase(item, "network")) {
      chosen[kNetworkListener] = true;
    } else if (EqualsIgnoringCase(item, "all")) {
      chosen[kLocalListener] = chosen[kModemListener] = chosen[kNetworkListener] = true;
    } else {
      return false;
    }
    start = end + 1;
  }
  for (int listener = 0; listener < kListenerCount; ++listener) {
    stores[listener] = !chosen[listener];
  }
  return true;
}

bool ApplySetting(const std::string& name, const std::string& value, Behaviour* behaviour) {
  std::string key = name.substr(sizeof kPrefix - 1);
  if (EqualsIgnoringCase(key, "LOG")) {
    behaviour->logPath = value;  // empty: no log
    return true;
  }
  if (EqualsIgnoringCase(key, "QUIT")) {
    return ParseQuitMode(value, &behaviour->quit);
  }
  if (EqualsIgnoringCase(key, "CLOSE_DELAY")) {
    return ParseDelay(value, &behaviour->closeDelayMs);
  }
  if (EqualsIgnoringCase(key, "WINDOW_DELAY")) {
    return ParseDelay(value, &behaviour->windowDelayMs);
  }
  if (EqualsIgnoringCase(key, "NO_STORE")) {
    return ParseListenerList(value, behaviour->storesToggle);
  }
  if (EqualsIgnoringCase(key, "QUIET")) {
    return ParseSwitch(value, &behaviour->quiet);
  }
  if (EqualsIgnoringCase(key, "MULTIPLE_INSTANCES")) {
    return ParseSwitch(value, &behaviour->multipleInstances);
  }
  if (EqualsIgnoringCase(key, "HANG_CMD")) {
    behaviour->hangsOnCommand = ParseNumber(value, &behaviour->hangCommand);
    return behaviour->hangsOnCommand;
  }
  if (EqualsIgnoringCase(key, "HANG_ID")) {
    DWORD id = 0;
    behaviour->hangsOnMenuId = ParseNumber(value, &id) && id <= 0xFFFF;
    behaviour->hangMenuId = static_cast<WORD>(id);
    return behaviour->hangsOnMenuId;
  }
  if (EqualsIgnoringCase(key, "EXIT_CMD")) {
    behaviour->exitsOnCommand = ParseNumber(value, &behaviour->exitCommand);
    return behaviour->exitsOnCommand;
  }
  if (EqualsIgnoringCase(key, "EXIT_ID")) {
    DWORD id = 0;
    behaviour->exitsOnMenuId = ParseNumber(value, &id) && id <= 0xFFFF;
    behaviour->exitMenuId = static_cast<WORD>(id);
    return behaviour->exitsOnMenuId;
  }
  if (StartsWithIgnoringCase(name, kLatePrefix)) {
    DWORD command = 0;
    DWORD delay = 0;
    // "never" is the hang's: a late answer comes after a finite wait.
    if (!ParseNumber(name.substr(sizeof kLatePrefix - 1), &command) ||
        !ParseNumber(value, &delay) || delay == kNever) {
      return false;
    }
    behaviour->lateMs[command] = delay;
    return true;
  }
  if (StartsWithIgnoringCase(name, kReplyPrefix)) {
    DWORD command = 0;
    DWORD reply = 0;
    if (!ParseNumber(name.substr(sizeof kReplyPrefix - 1), &command) ||
        !ParseNumber(value, &reply)) {
      return false;
    }
    behaviour->replies[command] = reply;
    return true;
  }
  return false;  // a name this program does not know, most likely a misspelt one
}

// The environment block holds "NAME=value" texts one after another, ended by an empty one.
// Entries whose name begins with '=' are the shell's per-drive directories.
std::vector<std::pair<std::string, std::string>> EnvironmentEntries() {
  std::vector<std::pair<std::string, std::string>> entries;
  LPCH block = GetEnvironmentStringsA();
  if (block == nullptr) {
    return entries;
  }
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const char* equals = std::strchr(entry + 1, '=');
    if (equals != nullptr) {
      entries.emplace_back(std::string(entry, equals), std::string(equals + 1));
    }
  }
  FreeEnvironmentStringsA(block);
  return entries;
}

}  // namespace

Behaviour ReadBehaviour() {
  Behaviour behaviour;
  for (const auto& entry : EnvironmentEntries()) {
    if (!StartsWithIgnoringCase(entry.first, kPrefix)) {
      continue;
    }
    EnvironmentSetting setting;
    setting.name = entry.first;
    setting.value = entry.second;
    setting.understood = ApplySetting(entry.first, entry.second, &behaviour);
    behaviour.settings.push_back(setting);
  }
  return behaviour;
}
