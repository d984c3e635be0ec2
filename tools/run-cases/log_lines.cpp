#include "log_lines.h"

namespace run_cases {
namespace {

// The fields of `text` from `at` on: "name=value" separated by blanks, the last of them possibly
// "name=[...]", which runs to the text's last ']' (or to its end when no ']' follows). False at a
// word without '=' or with an empty name.
bool ParseFields(const std::string& text, size_t at, LogFields* fields) {
  for (;;) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) {
      return true;
    }
    size_t equals = text.find('=', at);
    size_t blank = text.find(' ', at);
    if (equals == std::string::npos || equals == at ||
        (blank != std::string::npos && blank < equals)) {
      return false;
    }
    std::string name = text.substr(at, equals - at);
    if (equals + 1 < text.size() && text[equals + 1] == '[') {
      size_t close = text.rfind(']');
      size_t end = close == std::string::npos || close <= equals + 1 ? text.size() : close;
      fields->emplace_back(name, text.substr(equals + 2, end - equals - 2));
      return true;
    }
    size_t end = text.find(' ', equals);
    fields->emplace_back(
        name, text.substr(equals + 1, end == std::string::npos ? end : end - equals - 1));
    at = end;
  }
}

}  // namespace

const std::string* LogLine::Field(const std::string& name) const {
  for (const auto& field : fields) {
    if (field.first == name) {
      return &field.second;
    }
  }
  return nullptr;
}

std::vector<LogLine> ParseLog(const std::string& log) {
  std::vector<LogLine> lines;
  size_t number = 0;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    std::string text = log.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? log.size() : end + 1;
    ++number;
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    if (text.empty()) {
      continue;
    }
    LogLine line;
    line.number = number;
    line.text = text;
    size_t blank = text.find(' ');
    line.event = text.substr(0, blank);
    // A line that the manager did not write whole (none should be) keeps the fields read so far.
    if (blank != std::string::npos) {
      ParseFields(text, blank, &line.fields);
    }
    lines.push_back(line);
  }
  return lines;
}

bool ParseLogItem(const std::string& text, LogItem* item) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    return false;
  }
  size_t blank = text.find(' ', start);
  item->text = text;
  item->event = text.substr(start, blank == std::string::npos ? blank : blank - start);
  item->fields.clear();
  if (item->event.find('=') != std::string::npos) {
    return false;
  }
  return blank == std::string::npos || ParseFields(text, blank, &item->fields);
}

bool Matches(const LogLine& line, const LogItem& item) {
  if (line.event != item.event) {
    return false;
  }
  for (const auto& wanted : item.fields) {
    const std::string* value = line.Field(wanted.first);
    if (value == nullptr || *value != wanted.second) {
      return false;
    }
  }
  return true;
}

}  // namespace run_cases
