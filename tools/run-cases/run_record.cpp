#include "run_record.h"

#include "case_file.h"
#include "system_error.h"

#include <code_page_text.h>
#include <number_text.h>
#include <owned_handle.h>
#include <process_times.h>
#include <raw_settings.h>
#include <run_lock.h>

#include <cstdio>
#include <cstdlib>
#include <set>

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

std::string PathText(const std::wstring& path) { return Utf8Of(path); }

// The keys a write of the settings may create, outermost first: every key from the first below
// "Software" down to each section.
std::vector<std::string> SettingsKeys() {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  for (const SettingName& setting : CaseSettings()) {
    std::string full = tool_shared::SectionKey(setting.section);
    for (size_t at = full.find('\\');; at = full.find('\\', at + 1)) {
      std::string key = at == std::string::npos ? full : full.substr(0, at);
      if (key != "Software" && seen.insert(key).second) {
        keys.push_back(key);
      }
      if (at == std::string::npos) {
        break;
      }
    }
  }
  return keys;
}

bool KeyExists(const std::string& key, LONG* status) {
  RegistryKey opened;
  *status = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, opened.Receive());
  return *status == ERROR_SUCCESS;
}

// Deletes `key` when it holds no value and no key: the run made it, and nothing else has used
// it since (the manager's key may hold the real manager's other values).
LONG DeleteKeyIfEmpty(const std::string& key) {
  DWORD subkeys = 0;
  DWORD values = 0;
  {
    RegistryKey opened;
    LONG status =
        RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, opened.Receive());
    if (status == ERROR_FILE_NOT_FOUND) {
      return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
      return status;
    }
    status = RegQueryInfoKeyA(opened.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                              &values, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      return status;
    }
  }
  if (subkeys != 0 || values != 0) {
    return ERROR_SUCCESS;
  }
  LONG status = RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::string RecordText(const RunRecord& record) {
  std::string text = kHeaderStart + std::to_string(record.version) + "\n";
  text += "kit\t" + std::to_string(record.kit.processId) + "\t" +
          std::to_string(record.kit.created) + "\n";
  text += "started\t" + record.started + "\n";
  text += "case file\t" + record.caseFile + "\n";
  for (const auto& key : record.keysExisted) {
    text += "key\t" + key.first + "\t" + (key.second ? "existed" : "created") + "\n";
  }
  for (size_t i = 0; i < record.values.size() && i < CaseSettings().size(); ++i) {
    const SettingName& setting = CaseSettings()[i];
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

bool ParseProcess(const std::vector<std::string>& fields, RecordedProcess* process) {
  unsigned long long id = 0;
  if (fields.size() != 3 || !ParseDecimal(fields[1], &id) || id > 0xFFFFFFFFull ||
      !ParseDecimal(fields[2], &process->created)) {
    return false;
  }
  process->processId = static_cast<DWORD>(id);
  return true;
}

bool ParseValue(const std::vector<std::string>& fields, RunRecord* record) {
  for (size_t i = 0; i < CaseSettings().size(); ++i) {
    const SettingName& setting = CaseSettings()[i];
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
bool ParseRecord(const std::string& text, RunRecord* record, std::string* problem) {
  std::vector<std::string> lines = SplitText(text, "\n");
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
  record->values.assign(CaseSettings().size(), StoredValue());
  std::vector<bool> given(CaseSettings().size(), false);
  bool kitGiven = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      continue;
    }
    std::vector<std::string> fields = SplitText(lines[i], "\t");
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
      understood = ParseValue(fields, record);
      for (size_t v = 0; understood && v < given.size(); ++v) {
        if (fields[1] == CaseSettings()[v].section && fields[2] == CaseSettings()[v].name) {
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
      *problem = std::string("it lacks the value ") + CaseSettings()[v].section + "\\" +
                 CaseSettings()[v].name;
      return false;
    }
  }
  if (!kitGiven) {
    *problem = "it lacks the kit's process";
    return false;
  }
  return true;
}

}  // namespace

std::wstring RunRecordPath() {
  std::wstring folder = run_lock::RunFolder();
  return folder.empty() ? folder : folder + L"\\run-record";
}

bool StartRecord(const std::string& caseFile, RunRecord* record, std::string* error) {
  std::string file = caseFile;  // may be the record's own, which is cleared next
  *record = RunRecord();
  record->kit = {GetCurrentProcessId(), tool_shared::CreationTime(GetCurrentProcess())};
  record->started = TimeText(record->kit.created);
  record->caseFile = file;
  for (const std::string& key : SettingsKeys()) {
    LONG status = 0;
    bool exists = KeyExists(key, &status);
    if (!exists && status != ERROR_FILE_NOT_FOUND) {
      *error = SystemError("cannot open HKEY_CURRENT_USER\\" + key, static_cast<DWORD>(status));
      return false;
    }
    record->keysExisted.emplace_back(key, exists);
  }
  for (const SettingName& setting : CaseSettings()) {
    StoredValue value;
    LONG status = 0;
    if (!ReadHeldValue(setting, &value, &status)) {
      *error = SystemError(std::string("cannot read ") + setting.section + "\\" + setting.name,
                           static_cast<DWORD>(status));
      return false;
    }
    record->values.push_back(value);
  }
  return true;
}

bool WriteRecord(const RunRecord& record, std::string* error) {
  std::wstring path = RunRecordPath();
  if (path.empty()) {
    *error = "the profile's local application data folder is not known";
    return false;
  }
  std::string text = RecordText(record);
  std::wstring temporary = path + L".new";
  {
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.IsValid() ||
        !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file.Get())) {
      *error = SystemError("cannot write " + PathText(temporary), GetLastError());
      return false;
    }
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = SystemError("cannot write " + PathText(path), GetLastError());
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

RecordFound ReadRecord(RunRecord* record, std::string* error) {
  std::wstring path = RunRecordPath();
  if (path.empty()) {
    return RecordFound::kNone;
  }
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    DWORD status = GetLastError();
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
      return RecordFound::kNone;
    }
    *error = SystemError("cannot read " + PathText(path), status);
    return RecordFound::kUnreadable;
  }
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  BOOL read = TRUE;
  // Bounded: a record is a few dozen lines; a file far larger is not one.
  while (text.size() <= (1u << 20) &&
         (read = ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) && got > 0) {
    text.append(buffer, got);
  }
  std::string problem;
  if (!read) {
    *error = SystemError("cannot read " + PathText(path), GetLastError());
    return RecordFound::kUnreadable;
  }
  *record = RunRecord();
  if (text.size() > (1u << 20) || !ParseRecord(text, record, &problem)) {
    *error = PathText(path) + ": " + (problem.empty() ? "too large for a run record" : problem);
    return RecordFound::kUnreadable;
  }
  return RecordFound::kRead;
}

bool RestoreSettings(const RunRecord& record, std::string* error) {
  for (size_t i = 0; i < record.values.size() && i < CaseSettings().size(); ++i) {
    const SettingName& setting = CaseSettings()[i];
    // As the record was written: today's as the registry holds them, version 1's in the library's
    // view, through the calls that read them.
    LONG status = record.version >= 2 ? WriteHeldValue(setting, record.values[i])
                                      : WriteStoredValue(setting, record.values[i]);
    if (status != ERROR_SUCCESS) {
      *error = SystemError(std::string("cannot restore ") + setting.section + "\\" + setting.name,
                           static_cast<DWORD>(status));
      return false;
    }
  }
  // Innermost first, so that an outer key the run made is empty once its inner ones are gone.
  for (auto key = record.keysExisted.rbegin(); key != record.keysExisted.rend(); ++key) {
    LONG status = key->second ? ERROR_SUCCESS : DeleteKeyIfEmpty(key->first);
    if (status != ERROR_SUCCESS) {
      *error = SystemError(
          "cannot delete the key HKEY_CURRENT_USER\\" + key->first + " that the run created",
          static_cast<DWORD>(status));
      return false;
    }
  }
  return true;
}

bool RemoveRecord(std::string* error) {
  std::wstring path = RunRecordPath();
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    *error = SystemError("restored, but cannot delete " + PathText(path), GetLastError());
    return false;
  }
  return true;
}

std::string Utf8Of(const std::wstring& text) {
  return tool_shared::CodePageFromWide(CP_UTF8, text);
}

std::wstring WideOf(const std::string& utf8) {
  return tool_shared::WideFromCodePage(CP_UTF8, utf8);
}

std::string TimeText(unsigned long long time) {
  FILETIME file = tool_shared::FileTimeOf(time);
  SYSTEMTIME utc = {};
  FileTimeToSystemTime(&file, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth,
                utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return text;
}

}  // namespace run_cases
