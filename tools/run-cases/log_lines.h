// The reference manager's log as the kit reads it, in one place: each line
// "<event> pid=<n> qpc=<n> name=value ... name=[value with blanks]" split into its event and its
// fields in order (tools/reference-manager/README.md describes the format), and the items of the
// log checks, "event name=value ...", matched against those lines field by field. A line ends at
// its line feed only: the manager writes text from outside (its command line, a variable's name
// and value) with control characters escaped (\r, \n, \t, \xNN; bytes 0x80-0x9F as \xNN, a
// blank in a name as \x20), so no value holds a line end; values are kept and compared as the log
// writes them, escapes and all.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace run_cases {

using LogFields = std::vector<std::pair<std::string, std::string>>;

struct LogLine {
  size_t number = 0;  // 1 for the log's first line
  std::string text;   // the line as the log has it, carriage return removed
  std::string event;
  LogFields fields;  // in the line's order, a bracketed value without its brackets

  // The field's value, or null when the line has none of that name.
  const std::string* Field(const std::string& name) const;
};

// An item of expect.no-log, expect.log.sequence or expect.log.once.
struct LogItem {
  std::string text;  // as the case file has it, for the messages
  std::string event;
  LogFields fields;
};

// The lines of `log`, empty lines left out.
std::vector<LogLine> ParseLog(const std::string& log);

// "event", "event name=value ..." (a value may be written [in brackets], then it may hold blanks
// and runs to the item's last ']'). False when the text is none of those forms.
bool ParseLogItem(const std::string& text, LogItem* item);

// The line's event is the item's, and each field the item gives is on the line with exactly that
// value: cmd=1 does not match cmd=10, and a field inside a bracketed text is no field of the line.
bool Matches(const LogLine& line, const LogItem& item);

}  // namespace run_cases
