// doctor's report and its hints: each check's line (ok, problem or note) with the hints of a
// problem, the closing count, and the repair commands, built only where the text they store is
// one that no command prompt can read as anything but that text and that the library reads.
#pragma once

#include "output.h"

#include <windows.h>

#include <string>
#include <vector>

namespace blctl::doctor {

// One way to repair a problem: what to do in words, and the command that does it when there is
// one (a command line to run as it stands).
struct Hint {
  std::string words;
  std::string command;
  std::string Text() const { return command.empty() ? words : words + ": " + command; }
};
using Hints = std::vector<Hint>;

// The checks made so far; each is printed as it is made, unless one JSON object is wanted. The
// messages' outside texts are shown through Shown() by the checks that put them in.
class Report {
 public:
  void Ok(const char* check, const std::string& message) { Add(check, "ok", message, {}); }
  void Note(const char* check, const std::string& message) {
    Add(check, "note", message, {});
    ++notes_;
  }
  void Problem(const char* check, const std::string& message, const Hints& hints) {
    Add(check, "problem", message, hints);
    ++problems_;
  }
  void Problem(const char* check, const std::string& message, const Hint& hint) {
    Problem(check, message, Hints{hint});
  }

  // The closing line ("2 problems, 1 note", "no problems") or the JSON object; the exit status.
  int Finish();

 private:
  void Add(const char* check, const char* result, const std::string& message, const Hints& hints);

  Json checks_ = Json::array();
  int problems_ = 0;
  int notes_ = 0;
};

// "no problems", "1 problem, 2 notes", as the closing line counts them.
std::string CountText(int problems, int notes);

// Whether a hint may carry `text` between double quotes on a command line: printable ASCII
// (0x20-0x7E) without a double quote nor any of & | < > ^ % !, which cmd.exe reads as its own.
bool QuotesSafely(const std::string& text);

// `text` as one quoted argument for reg.exe (its trailing backslashes doubled, by the C
// run-time's rules). Only for a text that QuotesSafely.
std::string QuotedArgument(const std::string& text);

// The reg.exe command that stores a value; `data` as it goes on the command line (QuotedArgument
// or a bare number).
std::string RegAdd(const char* section, const char* name, const char* type,
                   const std::string& data);

// The hint that stores a placeholder path, for the user to put theirs in.
Hint PathHint(const std::string& before = "");

// The hint that stores `path` as the program path, REG_SZ: a command when the text quotes safely
// and the library can read it (shorter than its buffer), else the same repair in words.
Hint StorePathHint(const std::string& words, const std::string& path);

// A REG_EXPAND_SZ path expanded, as its message shows it ("expanded: ...") and the hint that
// stores it. Where 32-bit and 64-bit programs expand it differently (%ProgramFiles% and
// %CommonProgramFiles%, which a 32-bit program on 64-bit Windows reads as the (x86) folders),
// both are shown, and the hint stores the one whose file exists; where both or neither do, it
// says so in words. A single expansion is offered whether its file exists or not, and says
// which.
struct ExpandedPath {
  std::string shown;
  Hint hint;
};
ExpandedPath ExpandPath(const std::string& stored);

// The hint that ends a process by force, and the words for a key's permissions.
Hint EndHint(DWORD processId);
std::string ForcedEndCommand(DWORD processId);
Hint PermissionsHint();

}  // namespace blctl::doctor
