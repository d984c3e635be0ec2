// The keys of a case, in one table (case_keys.cpp): each key's name and form, how its value is
// read and checked, and the words that the message of a key the kit does not know lists. The
// guide's table of keys (docs/testing-clients.md) is held to it by a test. Plain C++, parted from
// the profile functions that read the file (case_file.cpp), so that it is tested on every build.
#pragma once

#include "case_file.h"

#include <string>
#include <vector>

namespace run_cases {

// One key of the case's section with its value (both as the file has them, in the ANSI code
// page), read into `entry`; false with the message, naming the section and key, in `*error`.
bool ApplyCaseKey(Case* entry, const std::string& key, const std::string& value,
                  std::string* error);

// What no single key can say, once the case's keys are read: a case that runs programs of its own
// (run.NAME.) refuses the keys of its one program (args, expect.exit, ...). False with the message.
bool FinishCaseKeys(Case* entry, std::string* error);

// Each key as the message of an unknown key names it, in the table's order: "manager", ...,
// "refmgr.NAME", "listener.Local|Modem|Network", ...
std::vector<std::string> CaseKeyWords();

// Those words, ", "-separated.
std::string CaseKeyList();

}  // namespace run_cases
