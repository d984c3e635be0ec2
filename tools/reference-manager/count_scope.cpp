#include "count_scope.h"

#include "manager_log.h"

#include <whole_file.h>

#include <cstdlib>

namespace {

// The value of the plain field `name` on `line` (before any bracketed text), or "".
std::string FieldOf(const std::string& line, const char* name) {
  std::string wanted = std::string(" ") + name + "=";
  size_t bracket = line.find('[');
  size_t at = line.find(wanted);
  if (at == std::string::npos || (bracket != std::string::npos && at > bracket)) {
    return "";
  }
  size_t start = at + wanted.size();
  size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? end : end - start);
}

bool IsEvent(const std::string& line, const char* event) {
  std::string prefix = std::string(event) + " ";
  return line.compare(0, prefix.size(), prefix) == 0;
}

// A behaviour with no misbehaviour, keeping what is no misbehaviour: the log, the settings as
// read (for the log), running beside other copies, the quiet dialogs and the scope itself.
Behaviour WellBehaved(const Behaviour& chosen) {
  Behaviour calm;
  calm.logPath = chosen.logPath;
  calm.settings = chosen.settings;
  calm.multipleInstances = chosen.multipleInstances;
  calm.quiet = chosen.quiet;
  calm.scope = chosen.scope;
  return calm;
}

}  // namespace

EarlierProcesses ReadEarlierProcesses(const std::string& log) {
  EarlierProcesses earlier;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    std::string line = log.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? log.size() : end + 1;
    if (IsEvent(line, "start")) {
      ++earlier.starts;
      continue;
    }
    // A received command logs one of these: its message (a late one after its wait), its hang or
    // its exit; a toggle or another WM_COMMAND its own line.
    bool api =
        IsEvent(line, "message") || IsEvent(line, "hang") || IsEvent(line, "exit-on-command");
    bool menu = api || IsEvent(line, "toggle") || IsEvent(line, "command");
    std::string command = api ? FieldOf(line, "cmd") : "";
    std::string wparam = menu ? FieldOf(line, "wparam") : "";
    if (!command.empty()) {
      ++earlier.commands[static_cast<DWORD>(std::strtoul(command.c_str(), nullptr, 10))];
    } else if (!wparam.empty()) {
      ++earlier.menuIds[static_cast<WORD>(std::strtoul(wparam.c_str(), nullptr, 16) & 0xFFFF)];
    }
  }
  return earlier;
}

std::string ApplyCountScope(Behaviour* behaviour) {
  if (behaviour->scope == CountScope::kProcess) {
    return "";
  }
  std::string log;
  if (!behaviour->logPath.empty()) {
    log = tool_shared::ReadWholeFile(behaviour->logPath).value_or(std::string());
  }
  EarlierProcesses earlier = ReadEarlierProcesses(log);
  std::string fields = std::string("scope=") +
                       (behaviour->scope == CountScope::kFirst ? "first" : "case") +
                       " earlier-starts=" + Decimal(earlier.starts);
  if (behaviour->scope == CountScope::kFirst) {
    bool first = earlier.starts == 0;
    if (!first) {
      *behaviour = WellBehaved(*behaviour);
    }
    return fields + " misbehaves=" + (first ? "yes" : "no");
  }
  behaviour->earlierCommands = earlier.commands;
  behaviour->earlierMenuIds = earlier.menuIds;
  return fields;
}
