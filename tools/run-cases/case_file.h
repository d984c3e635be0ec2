// The case file: an INI file read with the system's profile functions, one section per case, in
// the file's order. The kit checks what those functions pass over in silence (a repeated section
// or key, a key it does not know) and every value, so that a mistyped case is an error with its
// section and key named, never a case that quietly tests something else.
#pragma once

#include "stored_value.h"

#include <manager/manager_settings.h>
#include <number_text.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace run_cases {

constexpr int kListeners = manager_settings::kListenerCount;

enum class PathChoice { kReference, kNone, kMissing, kFolder, kLiteral };

struct Case {
  std::string name;
  bool managerRunning = false;
  PathChoice path = PathChoice::kReference;
  std::string literalPath;
  // BLAPI_REFMGR_<first> = second, in the file's order.
  std::vector<std::pair<std::string, std::string>> managerVariables;
  // Stored before the run; a listener the case does not name has no value.
  StoredValue listeners[kListeners];
  std::string args;
  DWORD timeoutSeconds = 300;
  bool checksExit = false;
  DWORD expectedExit = 0;
  std::vector<std::string> expectedOutput;
  std::vector<std::string> expectedLog;
  bool checksListener[kListeners] = {false, false, false};
  StoredValue expectedListener[kListeners];
};

// Reads `path` (a full path). False with the message, naming the section and key, in `*error`.
bool ReadCaseFile(const std::string& path, std::vector<Case>* cases, std::string* error);

// The parts of `text` between the separators (one part when there is none).
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

// "123" or "0x7B": a 32-bit unsigned number and nothing else (as every tool reads one).
using tool_shared::ParseNumber;

}  // namespace run_cases
