// The record of a run, kept in one place for each user (run-record beside the lock, in
// <LocalAppData>\BLAPI\run-cases) whatever the case file: the user's own settings exactly as they
// were (each value's type and bytes as the registry holds them, or its absence, and which of the
// settings' keys existed), the kit's process with its start, the case file, its temporary folder
// and every process it started with that process's creation time. Written before anything
// changes, before each process the kit starts is created (the moment it begins, so that a process
// created just before a kill can still be found) and again before it runs, always through a
// temporary file and a move, so that the file is there whole or not at all; removed once the
// settings are back. A run that was killed leaves it, and the next run, of any case file, puts
// everything back from it first.
#pragma once

#include "stored_value.h"

#include <windows.h>

#include <string>
#include <vector>

namespace run_cases {

struct RecordedProcess {
  DWORD processId = 0;
  unsigned long long created = 0;  // the process's creation time, a FILETIME as a number
};

struct RunRecord {
  // 2 since the values are kept as the registry holds them and the folders are marked; a record of
  // version 1 holds the values in the library's view (the ANSI calls) and is put back so.
  int version = 2;
  RecordedProcess kit;
  std::string started;   // "YYYY-MM-DD HH:MM:SS UTC"
  std::string caseFile;  // UTF-8
  // One per key of the settings, from the outermost one the kit may create down to the sections.
  std::vector<std::pair<std::string, bool>> keysExisted;
  std::vector<StoredValue> values;   // in the order of CaseSettings()
  std::vector<std::string> folders;  // the run's temporary folders, UTF-8
  std::vector<RecordedProcess> processes;
  // When the kit began to start a process it has not recorded yet (a FILETIME as a number), or 0.
  unsigned long long starting = 0;
};

// <LocalAppData>\BLAPI\run-cases\run-record; empty when the profile's folder is not known.
std::wstring RunRecordPath();

// The record of this run as things stand: the settings and their keys read now, the kit's process.
bool StartRecord(const std::string& caseFile, RunRecord* record, std::string* error);

// Writes the record (through a temporary file and a move). False with a message.
bool WriteRecord(const RunRecord& record, std::string* error);

enum class RecordFound { kNone, kRead, kUnreadable };
// Reads a record left behind. kUnreadable with a message naming the file when it exists but
// cannot be read or understood: it is then left as it is.
RecordFound ReadRecord(RunRecord* record, std::string* error);

// Writes the record's settings back exactly and deletes each key the run created, when it is
// empty. False with a message; the record then stays for the next run.
bool RestoreSettings(const RunRecord& record, std::string* error);

// Deletes the record file. False with a message.
bool RemoveRecord(std::string* error);

}  // namespace run_cases
