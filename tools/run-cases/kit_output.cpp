#include "kit_output.h"

#include <cstdio>

namespace run_cases {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// As _stricmp compares in the C locale: ASCII letters without regard to case, other bytes exactly.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

// Calls `line` with each line of `text` ('\n' ends one; a last one may lack it).
template <typename Line>
void ForEachLine(const std::string& text, Line line) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    line(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
}

void Print(std::FILE* stream, const std::string& text) {
  std::string lines = PrintedLines(text);
  std::fwrite(lines.data(), 1, lines.size(), stream);
  std::fflush(stream);
}

}  // namespace

std::string PrintedLines(const std::string& text, tool_shared::LeadBytePredicate isLeadByte) {
  std::string printed;
  if (text.empty()) {
    return "\n";
  }
  ForEachLine(text, [&](const std::string& line) {
    printed += tool_shared::UntrustedText(line, isLeadByte) + "\n";
  });
  return printed;
}

void PrintOut(const std::string& text) { Print(stdout, text); }

void PrintError(const std::string& text) { Print(stderr, text); }

std::string IndentedBlock(const std::string& title, const std::string& text) {
  std::string block = "  " + title;
  if (text.empty()) {
    return block + "\n    (nothing)";
  }
  ForEachLine(text, [&](const std::string& line) { block += "\n    " + line; });
  return block;
}

std::string FailureLines(const std::string& name, const std::vector<std::string>& failures) {
  std::string lines = "FAIL " + name + ":";
  for (size_t i = 0; i < failures.size(); ++i) {
    lines += (i == 0 ? " " : "\n  ") + failures[i];
  }
  return lines;
}

std::string QuotedBlock(const std::string& title, const std::string& text) {
  std::string block = "  " + title;
  if (text.empty()) {
    return block + "\n    (nothing)";
  }
  ForEachLine(text, [&](const std::string& line) { block += "\n    | " + line; });
  return block;
}

std::string ShownName(const std::string& name, tool_shared::LeadBytePredicate isLeadByte) {
  return tool_shared::UntrustedText(name, isLeadByte);
}

bool NamesCase(const std::string& given, const std::string& name,
               tool_shared::LeadBytePredicate isLeadByte) {
  return EqualIgnoringCase(given, name) || EqualIgnoringCase(given, ShownName(name, isLeadByte));
}

std::string NotRunLine(const std::vector<std::string>& names,
                       tool_shared::LeadBytePredicate isLeadByte) {
  std::string line = "not run:";
  for (size_t i = 0; i < names.size(); ++i) {
    line += (i == 0 ? " " : ",") + ShownName(names[i], isLeadByte);
  }
  return line;
}

std::string SummaryLine(size_t passed, size_t failed, size_t notRun) {
  std::string line = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
  return notRun == 0 ? line : line + ", " + std::to_string(notRun) + " not run";
}

}  // namespace run_cases
