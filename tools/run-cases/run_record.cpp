#include "run_record.h"

#include "ansi_text.h"
#include "record_text.h"
#include "system_error.h"
#include "time_text.h"

#include <file_writer.h>
#include <owned_handle.h>
#include <process_times.h>
#include <raw_settings.h>
#include <run_lock.h>

#include <set>

namespace run_cases {
namespace {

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
  std::wstring failed;
  DWORD status = tool_shared::WriteFileAndMove(path, RecordText(record, CaseSettings()), &failed);
  if (status != 0) {
    *error = SystemError("cannot write " + PathText(failed), status);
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
  if (text.size() > (1u << 20) || !ParseRecord(text, CaseSettings(), record, &problem)) {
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

}  // namespace run_cases
