#include "behaviour.h"

#include <reference_manager_contract.h>

#include <cstring>
#include <utility>

namespace {

constexpr auto& kPrefix = reference_manager::kVariablePrefix;
const char kReplyPrefix[] = "BLAPI_REFMGR_REPLY_";
const char kLatePrefix[] = "BLAPI_REFMGR_LATE_";
const char kTimesSuffix[] = "_TIMES";
const char kAfterSuffix[] = "_AFTER";

// Windows ignores case in the names of environment variables, so the prefixes are compared that
// way too.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return text.size() >= length && _strnicmp(text.c_str(), prefix, length) == 0;
}

bool EqualsIgnoringCase(const std::string& text, const char* other) {
  return _stricmp(text.c_str(), other) == 0;
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  size_t length = std::strlen(suffix);
  return text.size() >= length && _stricmp(text.c_str() + text.size() - length, suffix) == 0;
}

// Milliseconds, or "never".
bool ParseDelay(const std::string& text, DWORD* delay) {
  if (EqualsIgnoringCase(text, "never")) {
    *delay = kNever;
    return true;
  }
  DWORD value = 0;
  // The number 4294967295 equals kNever and is refused, so only the word "never" selects the
  // endless delay.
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

// Only the exact texts "1" and "0" count; "true" or "01" is refused and leaves the switch as it
// was.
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
  // Collected here first, so that a bad item late in the list, as in "local,other", leaves
  // `stores` untouched.
  bool chosen[kListenerCount] = {false, false, false};
  size_t start = 0;
  // With `<=` an empty text or a trailing comma still yields one empty item, which is refused:
  // "local," has size 6, and after the comma `start` is 6. For "modem" `start` ends at 6, past the
  // size of 5, and the loop stops.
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
  // The list names the listeners that do not store, hence the inversion: "modem" gives {true,
  // false, true}.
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
  if (EqualsIgnoringCase(key, "SCOPE")) {
    const std::pair<const char*, CountScope> scopes[] = {{"process", CountScope::kProcess},
                                                         {"first", CountScope::kFirst},
                                                         {"case", CountScope::kCase}};
    for (const auto& scope : scopes) {
      if (EqualsIgnoringCase(value, scope.first)) {
        behaviour->scope = scope.second;
        return true;
      }
    }
    return false;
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
    behaviour->lateMs[command].value = delay;
    return true;
  }
  if (StartsWithIgnoringCase(name, kReplyPrefix)) {
    DWORD command = 0;
    DWORD reply = 0;
    if (!ParseNumber(name.substr(sizeof kReplyPrefix - 1), &command) ||
        !ParseNumber(value, &reply)) {
      return false;
    }
    behaviour->replies[command].value = reply;
    return true;
  }
  return false;  // a name this program does not know, most likely a misspelt one
}

// A variable as its companions name it: REPLY_<n> and LATE_<n> by their sub-command, whichever
// way it is written ("REPLY_1", "reply_0x1"), the others by their name in capitals.
using VariableId = std::pair<std::string, DWORD>;

// The sub-command <n> of a name that begins with `prefix` (REPLY_ or LATE_) and goes on with <n>.
bool CommandOfName(const std::string& name, const char* prefix, DWORD* command) {
  return StartsWithIgnoringCase(name, prefix) &&
         ParseNumber(name.substr(std::strlen(prefix)), command);
}

VariableId IdOf(const std::string& name) {
  DWORD command = 0;
  for (const char* prefix : {kReplyPrefix, kLatePrefix}) {
    if (CommandOfName(name, prefix, &command)) {
      return {prefix, command};
    }
  }
  std::string capitals = name;
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return {capitals, 0};
}

// Which occurrences an understood variable acts on, for its companions to set; null for a
// variable that takes none. `takesTimes` is false for the hangs and exits: the first occurrence
// they act on is their last, so a count of times would say nothing.
Occurrences* OccurrencesOf(const std::string& name, Behaviour* behaviour, bool* takesTimes) {
  *takesTimes = true;
  DWORD command = 0;
  if (CommandOfName(name, kReplyPrefix, &command)) {
    return &behaviour->replies[command].when;
  }
  if (CommandOfName(name, kLatePrefix, &command)) {
    return &behaviour->lateMs[command].when;
  }
  std::string key = name.substr(sizeof kPrefix - 1);
  if (EqualsIgnoringCase(key, "QUIT")) {
    return &behaviour->quitWhen;
  }
  if (EqualsIgnoringCase(key, "NO_STORE")) {
    return &behaviour->noStoreWhen;
  }
  const std::pair<const char*, Occurrences*> afterOnly[] = {
      {"HANG_CMD", &behaviour->hangCommandWhen},
      {"HANG_ID", &behaviour->hangMenuIdWhen},
      {"EXIT_CMD", &behaviour->exitCommandWhen},
      {"EXIT_ID", &behaviour->exitMenuIdWhen},
  };
  for (const auto& entry : afterOnly) {
    if (EqualsIgnoringCase(key, entry.first)) {
      *takesTimes = false;
      return entry.second;
    }
  }
  return nullptr;
}

// "<variable>_TIMES" or "<variable>_AFTER": the variable's full name and which of the two; false
// for any other name. The suffix comes off first, so that "REPLY_1_TIMES" names "REPLY_1".
bool SplitCompanion(const std::string& name, std::string* variable, bool* times) {
  for (const char* suffix : {kTimesSuffix, kAfterSuffix}) {
    size_t length = std::strlen(suffix);
    if (name.size() > sizeof kPrefix - 1 + length && EndsWithIgnoringCase(name, suffix)) {
      *variable = name.substr(0, name.size() - length);
      *times = suffix == kTimesSuffix;
      return true;
    }
  }
  return false;
}

// The variables understood so far that take companions, and where their occurrences are kept.
struct CompanionTarget {
  Occurrences* when;
  bool takesTimes;
};
using CompanionTargets = std::map<VariableId, CompanionTarget>;

void NoteCompanionTarget(const std::string& name, Behaviour* behaviour, CompanionTargets* targets) {
  bool takesTimes = true;
  Occurrences* when = OccurrencesOf(name, behaviour, &takesTimes);
  if (when != nullptr) {
    (*targets)[IdOf(name)] = {when, takesTimes};
  }
}

// A companion is understood with a number beside its variable understood: a count for a variable
// that is not there, or a _TIMES for a hang or an exit, would act on nothing, and a test that
// relies on it should hear so from the log.
bool ApplyCompanion(const std::string& variable, bool times, const std::string& value,
                    const CompanionTargets& targets) {
  auto target = targets.find(IdOf(variable));
  DWORD count = 0;
  if (target == targets.end() || (times && !target->second.takesTimes) ||
      !ParseNumber(value, &count)) {
    return false;
  }
  Occurrences* when = target->second.when;
  if (times) {
    when->limited = true;
    when->times = count;
  } else {
    when->after = count;
  }
  return true;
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
    // The search skips the first character so that a leading '=' stays in the name: "=C:=C:\dir"
    // splits into "=C:" and "C:\dir".
    const char* equals = std::strchr(entry + 1, '=');
    if (equals != nullptr) {
      entries.emplace_back(std::string(entry, equals), std::string(equals + 1));
    }
  }
  // The pairs hold copies of the text, so the block can be released before they are returned.
  FreeEnvironmentStringsA(block);
  return entries;
}

}  // namespace

Behaviour ReadBehaviour() {
  Behaviour behaviour;
  for (const auto& entry : EnvironmentEntries()) {
    if (StartsWithIgnoringCase(entry.first, kPrefix)) {
      behaviour.settings.push_back({entry.first, entry.second, false});
    }
  }
  // The variables first and their companions after them, so that the environment's order (sorted
  // by name on Windows, as the starter gave it under Wine) does not matter; the log keeps it.
  CompanionTargets targets;
  std::string variable;
  bool times = false;
  for (EnvironmentSetting& setting : behaviour.settings) {
    if (!SplitCompanion(setting.name, &variable, &times)) {
      setting.understood = ApplySetting(setting.name, setting.value, &behaviour);
      if (setting.understood) {
        NoteCompanionTarget(setting.name, &behaviour, &targets);
      }
    }
  }
  for (EnvironmentSetting& setting : behaviour.settings) {
    if (SplitCompanion(setting.name, &variable, &times)) {
      setting.understood = ApplyCompanion(variable, times, setting.value, targets);
    }
  }
  return behaviour;
}
