// One call of the library as blctl shows it: what it returned and delivered, the system's reason,
// and blctl's reading of it; printed as a line of text (with its cause, hint and path lines) or
// one JSON object, through output.h.
#pragma once

#include "output.h"

#include <windows.h>

#include <manager_processes.h>

#include <string>

namespace blctl {

// One call of the library: its result, the system's reason when it left one, and what it
// delivered. `fields` are the call's own keys, in JSON always the same ones for the same call
// (a value not delivered is null); `shown` is the value in a line of text, when delivered.
struct Outcome {
  const char* call = nullptr;
  DWORD code = 0;
  DWORD systemError = 0;  // 0: none
  Json fields = Json::object();
  std::string shown;
  bool managerValue = false;  // the code is the manager's reply, not one of the library's results
  bool withPath = false;      // BlSetAppStatus: says which program path was read, on failure
  // The call talks to the manager: it names the manager's process (JSON key "manager", null when
  // no window was there), the one found before the call or, for a start, after it.
  bool aboutManager = false;
  manager_processes::ManagerWindow manager{nullptr, 0, ""};
  // Instead of the result code's sentence, when not empty; `sentenceNamesManager` when it names
  // the manager's process itself.
  std::string sentence;
  bool sentenceNamesManager = false;
  // blctl's own reading of what happened, where the library's code cannot say it (JSON keys
  // "explanation" and "hint", always present with `explains`): a cause line instead of the
  // system text's, and a hint line.
  bool explains = false;
  std::string explanation;
  std::string hint;
};

// The system's reason for the outcome of a call, read at once after it returned: the thread's
// last error for the codes whose reason the library leaves there, else 0.
DWORD SystemReasonFor(DWORD code);

// Prints the outcome: a line of text (and, on a failure, a cause line and a path line where
// they apply) or one JSON object.
void Print(const Outcome& outcome);

// The manager's process as JSON carries it, {"pid": N, "program": "..."} (the program null when
// the system did not tell it), or null when no window was there; and as a line names it,
// "pid N, C:\\...\\manager.exe".
Json ManagerJson(const manager_processes::ManagerWindow& manager);
std::string ManagerText(const manager_processes::ManagerWindow& manager);

// The sentence for a system error in the setting of a failure code: blctl's own where the
// system's words do not help or it has none, else the system's text on one line, in the ANSI code
// page as the cause line prints it.
std::string CauseText(DWORD code, DWORD systemError);

// A system message as blctl shows it, in a line of text and in JSON alike: its inserts (%1 to
// %99, with or without a format such as %1!s!) filled with `insert`, and its trailing line end
// and blanks trimmed.
std::string ReadableSystemText(std::string text, const std::string& insert);

}  // namespace blctl
