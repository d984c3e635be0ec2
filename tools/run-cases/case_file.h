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

// A program a case runs, with its own arguments, time limit, checks and output. A case runs one,
// the command line's (run-cases ... -- PROGRAM ARGS...), given by the case's own keys (args,
// expect.exit, ...), or the programs of its run.NAME. keys in order, each the command line's or
// one of its own (run.NAME.program).
struct CaseProgram {
  std::string name;          // NAME of run.NAME.; "" for the case's one program
  std::string program;       // run.NAME.program ("{case}", "{kit}" not yet put in); "": the
                             // command line's
  std::string args;          // after the program's own; "{case}" stands for the case's folder
  DWORD timeoutSeconds = 0;  // 0: the case's timeout
  bool checksExit = false;
  DWORD expectedExit = 0;
  std::vector<std::string> expectedOutput;
  std::vector<std::string> forbiddenOutput;  // expect.no-output
  bool waitsForJob = false;                  // wait = job
  bool goesOnAfterFailure = false;           // after-failure = go-on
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
  DWORD timeoutSeconds = 300;     // each program's, unless it has its own
  CaseProgram program;            // the case's one program: args, expect.exit, expect.output, ...
  std::string programKey;         // the first key of those the case gave, refused beside run.NAME.
  std::vector<CaseProgram> runs;  // run.NAME., in the order their names first come
  std::vector<std::string> expectedLog;
  std::vector<LogItem> forbiddenLog;       // expect.no-log
  std::vector<LogItem> logSequence;        // expect.log.sequence
  std::vector<LogItem> logOnce;            // expect.log.once
  std::vector<CountedLogItem> logCount;    // expect.log.count
  std::vector<std::string> expectedFiles;  // expect.file, "{case}" not yet put in
  std::vector<std::string> absentFiles;    // expect.no-file, likewise
  bool checksListener[kListeners] = {false, false, false};
  CaseValue expectedListener[kListeners];

  // The programs the case runs, in order: its runs, or its one program.
  std::vector<CaseProgram> Programs() const;
  // Whether one of them is the command line's program.
  bool RunsCommandLineProgram() const;
};

// Reads `path` (a full path). False with the message, naming the section and key, in `*error`.
bool ReadCaseFile(const std::wstring& path, std::vector<Case>* cases, std::string* error);

// "{case}" in a case's args, expect.file and expect.no-file: the case's own folder.
std::string WithCaseFolder(const std::string& text, const std::string& caseFolder);

}  // namespace run_cases
