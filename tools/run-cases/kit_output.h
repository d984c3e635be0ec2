// What the case runner prints, in one place: every line it writes to its standard output or error
// (--list, the PASS and FAIL lines with their output and log blocks, the summary, the recovery
// lines and every message) goes through the one printer of outside text
// (tools/shared/untrusted_text.h). Those lines are made of outside text (a case's name, a path, a
// value of the case file, a program's output, the lock's and the record's text, a system
// message), so no control character, DEL or C1 byte reaches the terminal raw, and no line end
// that is not the kit's own. Plain C++, so that it is tested on every build.
#pragma once

#include <untrusted_text.h>

#include <string>
#include <vector>

namespace run_cases {

// `text` as the lines the kit prints: each of its lines ('\n' ends one, and a last one without
// it) through the printer, in the code page that `isLeadByte` describes, each ended with '\n'.
std::string PrintedLines(const std::string& text,
                         tool_shared::LeadBytePredicate isLeadByte = tool_shared::IsAnsiLeadByte);

// `text` printed as lines (PrintedLines) on standard output, or on standard error.
void PrintOut(const std::string& text);
void PrintError(const std::string& text);

// "  title" and each line of `text` indented by four blanks, or "    (nothing)": the output and
// the log under a FAIL line.
std::string IndentedBlock(const std::string& title, const std::string& text);

// "FAIL name: " and the first failure, then each further failure on a line of its own, indented
// by two blanks (a failure's own lines, the log lines it shows, are indented further).
std::string FailureLines(const std::string& name, const std::vector<std::string>& failures);

// "  title" and each line of `text` quoted, "    | line", or "    (nothing)": the program's output
// under a FAIL line, never to be taken for a line of the kit's.
std::string QuotedBlock(const std::string& title, const std::string& text);

// A case's name as --list, the PASS, FAIL and not-run lines show it.
std::string ShownName(const std::string& name,
                      tool_shared::LeadBytePredicate isLeadByte = tool_shared::IsAnsiLeadByte);

// Whether `given`, a name of --only, names the case `name`: the name itself or the name as it is
// shown (so what --list printed selects its case), without regard to the case of ASCII letters.
bool NamesCase(const std::string& given, const std::string& name,
               tool_shared::LeadBytePredicate isLeadByte = tool_shared::IsAnsiLeadByte);

// The line that names the cases a run stopped midway did not run, in the form --only takes.
std::string NotRunLine(const std::vector<std::string>& names,
                       tool_shared::LeadBytePredicate isLeadByte = tool_shared::IsAnsiLeadByte);

// The closing line: "P passed, F failed", and ", K not run" when cases were not run.
std::string SummaryLine(size_t passed, size_t failed, size_t notRun);

}  // namespace run_cases
