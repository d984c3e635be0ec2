// The case file: an INI file read with the system's profile functions, one section per case, in
// the file's order. The kit checks what those functions pass over in silence (a repeated section
// or key, a key it does not know) and every value, so that a mistyped case is an error with its
// section and key named, never a case that quietly tests something else.
#pragma once

#include "log_lines.h"
#include "stored_value.h"

#include <manager_settings.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace run_cases {

constexpr int kListeners = manager_settings::kListenerCount;

enum class PathChoice { kReference, kNone, kMissing, kFolder, kLiteral, kTyped };

// A value a case stores or expects, typed as the case gives it. For expand:TEXT, "{kit}" in the
// text stands for the kit's own folder, put in when the case runs (the case file does not know
// where the kit lies); no other form is changed, so hex: bytes stay exactly as given.
struct CaseValue {
  StoredValue value;
  bool namesKitFolder = false;

  // The value with the kit's folder (no trailing backslash) in place of "{kit}".
  StoredValue For(const std::string& kitFolder) const;
};

// An item of expect.log.count: the lines that match `item` are exactly `count`.
struct CountedLogItem {
  DWORD count = 0;
  LogItem item;
};

struct Case {
  std::string name;
  bool managerRunning = false;
  PathChoice path = PathChoice::kReference;
  std::string literalPath;
  CaseValue typedPath;  // path = text:, expand:, dword: or hex:
  // BLAPI_REFMGR_<first> = second, in the file's order.
  std::vector<std::pair<std::string, std::string>> managerVariables;
  // Stored before the run; a listener the case does not name has no value.
  CaseValue listeners[kListeners];
  std::string args;  // "{case}" stands for the case's folder
  DWORD timeoutSeconds = 300;
  bool checksExit = false;
  DWORD expectedExit = 0;
  std::vector<std::string> expectedOutput;
  std::vector<std::string> expectedLog;
  std::vector<std::string> forbiddenOutput;  // expect.no-output
  std::vector<LogItem> forbiddenLog;         // expect.no-log
  std::vector<LogItem> logSequence;          // expect.log.sequence
  std::vector<LogItem> logOnce;              // expect.log.once
  std::vector<CountedLogItem> logCount;      // expect.log.count
  std::vector<std::string> expectedFiles;    // expect.file, "{case}" not yet put in
  std::vector<std::string> absentFiles;      // expect.no-file, likewise
  bool checksListener[kListeners] = {false, false, false};
  CaseValue expectedListener[kListeners];
};

// Reads `path` (a full path). False with the message, naming the section and key, in `*error`.
bool ReadCaseFile(const std::wstring& path, std::vector<Case>* cases, std::string* error);

// "{case}" in a case's args, expect.file and expect.no-file: the case's own folder.
std::string WithCaseFolder(const std::string& text, const std::string& caseFolder);

}  // namespace run_cases
