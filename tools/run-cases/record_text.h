// The run record's text (run_record.h): what a record holds written as lines and read back, every
// line understood and every setting given once, or nothing. Plain C++, parted from the files and
// the registry under it, so that it is tested on every build; `settings` are the settings the
// record holds a value of, in its order (CaseSettings() for the kit).
#pragma once

#include "run_record.h"

#include <string>
#include <vector>

namespace run_cases {

std::string RecordText(const RunRecord& record, const std::vector<SettingName>& settings);

// False with what is wrong in `*problem` (a line not understood, a value or the kit's process
// lacking, no record's first line): a damaged record restores nothing and is kept.
bool ParseRecord(const std::string& text, const std::vector<SettingName>& settings,
                 RunRecord* record, std::string* problem);

}  // namespace run_cases
