#include "checks.h"

#include "log_lines.h"

#include <untrusted_text.h>

#include <windows.h>

#include <cstdio>

namespace run_cases {
namespace {

// How many lines a failure shows at most; the rest are counted.
const size_t kShownLines = 8;
// Lines shown after the line where an item of a sequence was last matched.
const size_t kLinesAfter = 5;

std::string Quoted(const std::string& text) {
  return "\"" + tool_shared::UntrustedText(text) + "\"";
}

std::string ShowLine(const LogLine& line) {
  return "\n      " + std::to_string(line.number) + ": " + tool_shared::UntrustedText(line.text);
}

// The lines at `indexes` of `lines`, at most kShownLines of them.
std::string ShowLines(const std::vector<LogLine>& lines, const std::vector<size_t>& indexes) {
  std::string shown;
  for (size_t i = 0; i < indexes.size() && i < kShownLines; ++i) {
    shown += ShowLine(lines[indexes[i]]);
  }
  if (indexes.size() > kShownLines) {
    shown += "\n      (" + std::to_string(indexes.size() - kShownLines) + " more)";
  }
  return shown;
}

// The indexes of the lines from `from` on that match `item`, or (`sameEvent`) whose event is the
// item's.
std::vector<size_t> Find(const std::vector<LogLine>& lines, const LogItem& item, size_t from,
                         bool sameEvent) {
  std::vector<size_t> found;
  for (size_t i = from; i < lines.size(); ++i) {
    if (sameEvent ? lines[i].event == item.event : Matches(lines[i], item)) {
      found.push_back(i);
    }
  }
  return found;
}

// The near misses of an item not found: the lines of its event from `from` on. On a line of its own
// after lines shown, else after a semicolon.
std::string NearMisses(const std::vector<LogLine>& lines, const LogItem& item, size_t from,
                       bool afterLines) {
  std::vector<size_t> same = Find(lines, item, from, true);
  std::string where = Quoted(item.event) + (from > 0 ? " after it" : "");
  std::string lead = afterLines ? "\n    " : "; ";
  if (same.empty()) {
    return lead + "no line of event " + where;
  }
  return lead + "the lines of event " + where + ":" + ShowLines(lines, same);
}

void CheckNoOutput(const std::vector<std::string>& texts, const std::string& output,
                   std::vector<std::string>* failures) {
  for (const std::string& text : texts) {
    size_t at = output.find(text);
    if (at == std::string::npos) {
      continue;
    }
    size_t start = output.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = output.find('\n', at + text.size());
    size_t number = 1;
    for (size_t i = 0; i < start; ++i) {
      number += output[i] == '\n' ? 1 : 0;
    }
    failures->push_back("expect.no-output: the output has " + Quoted(text) + ", in line " +
                        std::to_string(number) + ":\n      " +
                        tool_shared::UntrustedText(
                            output.substr(start, end == std::string::npos ? end : end - start)));
  }
}

void CheckNoLog(const std::vector<LogItem>& items, const std::vector<LogLine>& lines,
                std::vector<std::string>* failures) {
  for (const LogItem& item : items) {
    std::vector<size_t> found = Find(lines, item, 0, false);
    if (!found.empty()) {
      failures->push_back("expect.no-log: " + Quoted(item.text) +
                          " is in the log:" + ShowLines(lines, found));
    }
  }
}

// Each item in a line after the line of the item before it. Only the first item not found is
// reported: those after it have nothing to follow.
void CheckSequence(const std::vector<LogItem>& items, const std::vector<LogLine>& lines,
                   std::vector<std::string>* failures) {
  size_t from = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    std::vector<size_t> found = Find(lines, items[k], from, false);
    if (!found.empty()) {
      from = found.front() + 1;
      continue;
    }
    std::string failure = "expect.log.sequence: " + Quoted(items[k].text) + " (item " +
                          std::to_string(k + 1) + " of " + std::to_string(items.size()) + ")";
    if (k == 0) {
      failure += " is in no line" + NearMisses(lines, items[k], 0, false);
    } else {
      const LogLine& previous = lines[from - 1];
      failure += " is in no line after line " + std::to_string(previous.number) + ", where " +
                 Quoted(items[k - 1].text) + " is; the lines from there:";
      std::vector<size_t> around;
      for (size_t i = from - 1; i < lines.size() && i <= from - 1 + kLinesAfter; ++i) {
        around.push_back(i);
      }
      failure += ShowLines(lines, around) + NearMisses(lines, items[k], from, true);
    }
    failures->push_back(failure);
    return;
  }
}

void CheckOnce(const std::vector<LogItem>& items, const std::vector<LogLine>& lines,
               std::vector<std::string>* failures) {
  for (const LogItem& item : items) {
    std::vector<size_t> found = Find(lines, item, 0, false);
    if (found.empty()) {
      failures->push_back("expect.log.once: " + Quoted(item.text) + " is in no line" +
                          NearMisses(lines, item, 0, false));
    } else if (found.size() > 1) {
      failures->push_back("expect.log.once: " + Quoted(item.text) + " is in " +
                          std::to_string(found.size()) + " lines:" + ShowLines(lines, found));
    }
  }
}

void CheckCount(const std::vector<CountedLogItem>& items, const std::vector<LogLine>& lines,
                std::vector<std::string>* failures) {
  for (const CountedLogItem& counted : items) {
    std::vector<size_t> found = Find(lines, counted.item, 0, false);
    if (found.size() == counted.count) {
      continue;
    }
    std::string failure = "expect.log.count: " + Quoted(counted.item.text) + " is in ";
    if (found.empty()) {
      failure += "no line, not " + std::to_string(counted.count) +
                 NearMisses(lines, counted.item, 0, false);
    } else {
      failure += std::to_string(found.size()) + " line" + (found.size() == 1 ? "" : "s") +
                 ", not " + std::to_string(counted.count) + ":" + ShowLines(lines, found);
    }
    failures->push_back(failure);
  }
}

// A path that is not full is taken from the kit's working folder, which the program inherits: it
// names the file the program would have made with that path.
void CheckFiles(const char* key, const std::vector<std::string>& paths, bool exist,
                const std::string& caseFolder, std::vector<std::string>* failures) {
  for (const std::string& given : paths) {
    std::string path = WithCaseFolder(given, caseFolder);
    bool found = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (found != exist) {
      failures->push_back(std::string(key) + ": " + Quoted(path) +
                          (exist ? " does not exist" : " exists"));
    }
  }
}

}  // namespace

std::vector<std::string> CheckProgramOutput(const CaseProgram& program, const std::string& output) {
  std::vector<std::string> failures;
  for (const std::string& text : program.expectedOutput) {
    if (output.find(text) == std::string::npos) {
      failures.push_back("output lacks " + Quoted(text));
    }
  }
  CheckNoOutput(program.forbiddenOutput, output, &failures);
  return failures;
}

std::vector<std::string> CheckAfterRun(const Case& entry, const std::string& log,
                                       const std::string& caseFolder) {
  std::vector<std::string> failures;
  std::vector<LogLine> lines = ParseLog(log);
  CheckNoLog(entry.forbiddenLog, lines, &failures);
  CheckSequence(entry.logSequence, lines, &failures);
  CheckOnce(entry.logOnce, lines, &failures);
  CheckCount(entry.logCount, lines, &failures);
  CheckFiles("expect.file", entry.expectedFiles, true, caseFolder, &failures);
  CheckFiles("expect.no-file", entry.absentFiles, false, caseFolder, &failures);
  return failures;
}

}  // namespace run_cases
