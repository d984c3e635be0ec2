// The case runner's command line and exit statuses:
//
//   run-cases.exe CASES.ini [--only NAME[,NAME...]] [--list] [--junit FILE] [--keep DIR]
//                 [-- PROGRAM [ARGS...]]
//
// The command line is read as UTF-16 (the C run-time's argv would carry each path in the ANSI
// code page, with '?' for what it lacks).
#pragma once

#include <command_line.h>

#include <string>
#include <vector>

namespace run_cases {

// 0 every case passed, 1 one failed (or the run was stopped), 2 a bad case file or command line,
// or a run refused.
const int kAllPassed = 0;
const int kSomeFailed = 1;
const int kBadUse = 2;

extern const char kUsage[];

// The paths and the program's words as the command line has them (UTF-16): they may hold any
// character. The case names of --only are matched with the case file's, which are ANSI text.
struct Options {
  std::wstring caseFile;
  std::vector<std::string> only;
  bool list = false;
  std::wstring junitFile;
  std::wstring keepFolder;
  std::vector<std::wstring> program;  // the program and its arguments
};

// This process's command line, its words as the system's rules split them (the program first):
// tools/shared's command_line.h.
using tool_shared::CommandLineWords;

// Whether the words (the program's own first) ask for the usage alone: --help or -h.
bool AsksForHelp(const std::vector<std::wstring>& args);

// The options of `args`; false with the message (without "run-cases: ") in `*error`.
bool ParseOptions(const std::vector<std::wstring>& args, Options* options, std::string* error);

// Whether the case `name` is among those --only chose (every case when it names none).
bool Chosen(const Options& options, const std::string& name);

}  // namespace run_cases
