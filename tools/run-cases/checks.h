// The checks of a case that look for what must not happen, for order and for counts, and for the
// files a program leaves: expect.output and expect.no-output of each program, expect.no-log,
// expect.log.sequence, expect.log.once, expect.log.count, expect.file and expect.no-file. Each
// failure names the key and the item and shows the lines around where the item was expected, or the
// lines that should not be there.
#pragma once

#include "case_file.h"

#include <string>
#include <vector>

namespace run_cases {

// The failures of one program's checks of its output, expect.output then expect.no-output;
// `output` with its carriage returns removed.
std::vector<std::string> CheckProgramOutput(const CaseProgram& program, const std::string& output);

// The failures of the case's other checks, in the order of the keys above; `log` with its
// carriage returns removed, `caseFolder` the folder that "{case}" stands for.
std::vector<std::string> CheckAfterRun(const Case& entry, const std::string& log,
                                       const std::string& caseFolder);

}  // namespace run_cases
