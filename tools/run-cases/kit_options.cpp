/*
 * Turns the command line into an Options in one left-to-right pass: words before the first -- are
 * the kit's own, words after it are the program and its arguments, stored unread. The first bad
 * word ends the parse with a message and leaves what was already stored in place. Chosen later
 * applies the --only names to one case at a time.
 */
#include "kit_options.h"

#include "ansi_text.h"
#include "kit_output.h"

#include <text_parts.h>

#include <windows.h>

namespace run_cases {

const char kUsage[] =
    "usage: run-cases.exe CASES.ini [--only NAME[,NAME...]] [--list] [--junit FILE] "
    "[--keep DIR] [-- PROGRAM [ARGS...]]\n"
    "  PROGRAM runs in each case, unless the case runs programs of its own (run.NAME.program)\n";

// Help counts only as the sole argument; beside others, ParseOptions rejects either word as an
// unknown option.
bool AsksForHelp(const std::vector<std::wstring>& args) {
  return args.size() == 2 && (args[1] == L"--help" || args[1] == L"-h");
}

bool ParseOptions(const std::vector<std::wstring>& args, Options* options, std::string* error) {
  size_t i = 1;
  for (; i < args.size() && args[i] != L"--"; ++i) {
    const std::wstring& word = args[i];
    bool takesValue = word == L"--only" || word == L"--junit" || word == L"--keep";
    // The next word is the value whatever it looks like, even -- or another option.
    if (takesValue && i + 1 >= args.size()) {
      *error = ShownAnsi(word) + " needs a value";
      return false;
    }
    if (word == L"--only") {
      // A name the ANSI code page cannot hold is no case's name: kept as shown, it is reported
      // as a case the file lacks.
      for (const std::string& name : tool_shared::SplitText(ShownAnsi(args[++i]), ",")) {
        // A repeated --only adds names, whereas a repeated --junit or --keep replaces the earlier
        // value.
        options->only.push_back(name);
      }
    } else if (word == L"--junit") {
      options->junitFile = args[++i];
    } else if (word == L"--keep") {
      options->keepFolder = args[++i];
    } else if (word == L"--list") {
      options->list = true;
    } else if (word.size() > 1 && word[0] == L'-') {
      *error = "unknown option " + ShownAnsi(word);
      return false;
    } else if (options->caseFile.empty()) {
      options->caseFile = word;
    } else {
      *error = "one case file only (" + ShownAnsi(options->caseFile) + ", " + ShownAnsi(word) +
               "); the program follows --";
      return false;
    }
  }
  // The increment steps over --: with "x a.ini -- p --list", i stops at 2 and the program gets p
  // and --list. Without --, i is already past the end.
  for (++i; i < args.size(); ++i) {
    options->program.push_back(args[i]);
  }
  if (options->caseFile.empty()) {
    *error = "no case file";
    return false;
  }
  // Whether a case needs the program after -- is known once the case file is read.
  return true;
}

bool Chosen(const Options& options, const std::string& name) {
  if (options.only.empty()) {
    return true;
  }
  for (const std::string& wanted : options.only) {
    if (NamesCase(wanted, name)) {
      return true;
    }
  }
  return false;
}

}  // namespace run_cases
