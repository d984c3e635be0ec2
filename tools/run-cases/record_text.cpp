#include "record_text.h"

#include <number_text.h>
#include <text_parts.h>

#include <cstdlib>

namespace run_cases {
namespace {

// The file: a first line naming it, then one line per fact, its fields split by tabs:
//   kit <pid> <created>        started <text>        case file <path>
//   key <path under HKEY_CURRENT_USER> existed|created
//   value <section> <name> absent        value <section> <name> <type> <bytes in hexadecimal>
//   folder <path>              process <pid> <created>        starting <time>
// Paths are UTF-8; neither a path nor a value's name can hold a tab or a line end. Version 1 held
// the values as the ANSI calls read them and had no starting line; it is still read.
const char kHeaderStart[] = "run-cases run record ";
const int kVersion = 2;
const int kOldestVersion = 1;

bool FromHex(const std::string& text, std::string* bytes) {
  if (text.size() % 2 != 0) {
    return false;
  }
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = tool_shared::HexDigitValue(text[i]);
    int low = tool_shared::HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// A whole decimal number (no sign, no other character).
bool ParseDecimal(const std::string& text, unsigned long long* number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 20) {
    return false;
  }
  char* end = nullptr;
  *number = std::strtoull(text.c_str(), &end, 10);
  return *end == '\0';
}

bool ParseProcess(const std::vector<std::string>& fields, RecordedProcess* process) {
  unsigned long long id = 0;
  if (fields.size() != 3 || !ParseDecimal(fields[1], &id) || id > 0xFFFFFFFFull ||
      !ParseDecimal(fields[2], &process->created)) {
    return false;
  }
  process->processId = static_cast<DWORD>(id);
  return true;
}

bool ParseValue(const std::vector<std::string>& fields, const std::vector<SettingName>& settings,
                RunRecord* record) {
  for (size_t i = 0; i < settings.size(); ++i) {
    const SettingName& setting = settings[i];
    if (fields.size() < 4 || fields[1] != setting.section || fields[2] != setting.name) {
      continue;
    }
    StoredValue value;
    if (fields.size() == 4 && fields[3] == "absent") {
      record->values[i] = value;
      return true;
    }
    unsigned long long type = 0;
    if (fields.size() != 5 || !ParseDecimal(fields[3], &type) || type > 0xFFFFFFFFull ||
        !FromHex(fields[4], &value.bytes)) {
      return false;
    }
    value.present = true;
    value.type = static_cast<DWORD>(type);
    record->values[i] = value;
    return true;
  }
  return false;
}

// Every line understood and every setting given once, or nothing: a damaged record restores
// nothing and is kept.
}  // namespace

std::string RecordText(const RunRecord& record, const std::vector<SettingName>& settings) {
  std::string text = kHeaderStart + std::to_string(record.version) + "\n";
  text += "kit\t" + std::to_string(record.kit.processId) + "\t" +
          std::to_string(record.kit.created) + "\n";
  text += "started\t" + record.started + "\n";
  text += "case file\t" + record.caseFile + "\n";
  for (const auto& key : record.keysExisted) {
    text += "key\t" + key.first + "\t" + (key.second ? "existed" : "created") + "\n";
  }
  for (size_t i = 0; i < record.values.size() && i < settings.size(); ++i) {
    const SettingName& setting = settings[i];
    const StoredValue& value = record.values[i];
    text += std::string("value\t") + setting.section + "\t" + setting.name + "\t";
    text += value.present ? std::to_string(value.type) + "\t" + tool_shared::HexBytes(value.bytes)
                          : "absent";
    text += "\n";
  }
  for (const std::string& folder : record.folders) {
    text += "folder\t" + folder + "\n";
  }
  for (const RecordedProcess& process : record.processes) {
    text += "process\t" + std::to_string(process.processId) + "\t" +
            std::to_string(process.created) + "\n";
  }
  if (record.starting != 0) {
    text += "starting\t" + std::to_string(record.starting) + "\n";
  }
  return text;
}

bool ParseRecord(const std::string& text, const std::vector<SettingName>& settings,
                 RunRecord* record, std::string* problem) {
  std::vector<std::string> lines = tool_shared::SplitText(text, "\n");
  record->version = 0;
  for (int version = kOldestVersion; version <= kVersion && !lines.empty(); ++version) {
    if (lines[0] == kHeaderStart + std::to_string(version)) {
      record->version = version;
    }
  }
  if (record->version == 0) {
    *problem = "not a run record of run-cases";
    return false;
  }
  record->values.assign(settings.size(), StoredValue());
  std::vector<bool> given(settings.size(), false);
  bool kitGiven = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      continue;
    }
    std::vector<std::string> fields = tool_shared::SplitText(lines[i], "\t");
    const std::string& kind = fields[0];
    bool understood = false;
    if (kind == "kit") {
      understood = ParseProcess(fields, &record->kit);
      kitGiven = understood;
    } else if (kind == "started" && fields.size() == 2) {
      record->started = fields[1];
      understood = true;
    } else if (kind == "case file" && fields.size() == 2) {
      record->caseFile = fields[1];
      understood = true;
    } else if (kind == "key" && fields.size() == 3 &&
               (fields[2] == "existed" || fields[2] == "created")) {
      record->keysExisted.emplace_back(fields[1], fields[2] == "existed");
      understood = true;
    } else if (kind == "value") {
      understood = ParseValue(fields, settings, record);
      for (size_t v = 0; understood && v < given.size(); ++v) {
        if (fields[1] == settings[v].section && fields[2] == settings[v].name) {
          understood = !given[v];
          given[v] = true;
        }
      }
    } else if (kind == "folder" && fields.size() == 2 && !fields[1].empty()) {
      record->folders.push_back(fields[1]);
      understood = true;
    } else if (kind == "process") {
      RecordedProcess process;
      understood = ParseProcess(fields, &process);
      record->processes.push_back(process);
    } else if (kind == "starting" && record->version >= 2 && fields.size() == 2) {
      understood = ParseDecimal(fields[1], &record->starting);
    }
    if (!understood) {
      *problem = "line " + std::to_string(i + 1) + " is not understood";
      return false;
    }
  }
  for (size_t v = 0; v < given.size(); ++v) {
    if (!given[v]) {
      *problem = std::string("it lacks the value ") + settings[v].section + "\\" + settings[v].name;
      return false;
    }
  }
  if (!kitGiven) {
    *problem = "it lacks the kit's process";
    return false;
  }
  return true;
}

}  // namespace run_cases
