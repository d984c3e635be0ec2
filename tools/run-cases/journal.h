// The journal: a case's manager log as data, journal.json in the case's folder. A JSON array of
// the log's lines in order, one object per line: "event", "pid" (a number), "ms" (milliseconds
// since the kit started the case, a number, from the line's qpc and the log's frequency) and then
// each field of the line by its name, its value a string exactly as the log writes it (a
// bracketed value without its brackets), converted from the ANSI code page to UTF-8. A line
// without a decimal pid or qpc (the manager writes none) has null there.
#pragma once

#include "ansi_text.h"

#include <windows.h>

#include <string>

// Written by the tools' writer of a whole file (tools/shared/file_writer.h), which keeps the
// system's error of the call that failed.

namespace run_cases {

// The document for `log` (carriage returns removed); `caseStart` is the performance counter when
// the kit started the case, `kitFrequency` the counter's frequency as the kit reads it, taken when
// the log has no frequency field.
// The log's characters are read with `decoder`, the system's ANSI code page when none is given.
std::string JournalDocument(const std::string& log, long long caseStart, long long kitFrequency,
                            const AnsiDecoder& decoder);
inline std::string JournalDocument(const std::string& log, long long caseStart,
                                   long long kitFrequency) {
  return JournalDocument(log, caseStart, kitFrequency, SystemAnsiDecoder());
}

// `text` (in the ANSI code page) as the contents of a JSON string (no quotes around it), in UTF-8,
// written by the tools' one writer of JSON strings (tools/shared/json_text.h), as blctl's JSON
// is: control characters, DEL and the C1 controls escaped, other characters as they are.
std::string JsonText(const std::string& text, const AnsiDecoder& decoder);

}  // namespace run_cases
