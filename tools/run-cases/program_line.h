// The command line of a case's program, as CreateProcessW takes it: its words quoted so that the
// C run-time splits them again into the same words. Plain C++, tested on every build.
#pragma once

#include <string>
#include <vector>

namespace run_cases {

// `argument` as it stands on a command line: as it is when it holds no blank, tab, line end or
// quote (and is not empty), else in quotes, with backslashes doubled only before a quote.
std::wstring QuoteArgument(const std::wstring& argument);

// The words (the program first) quoted and joined by blanks.
std::wstring ProgramLine(const std::vector<std::wstring>& words);

}  // namespace run_cases
