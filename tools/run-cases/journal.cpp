#include "journal.h"

#include "ansi_text.h"
#include "log_lines.h"

#include <json_text.h>
#include <untrusted_text.h>

#include <cstdio>
#include <cstdlib>

namespace run_cases {
namespace {

// The first frequency field of the log: every process of a machine has the same counter.
long long LogFrequency(const std::vector<LogLine>& lines, long long fallback) {
  for (const LogLine& line : lines) {
    const std::string* frequency = line.Field("frequency");
    if (frequency != nullptr) {
      long long value = std::strtoll(frequency->c_str(), nullptr, 10);
      if (value > 0) {
        return value;
      }
    }
  }
  return fallback;
}

// A decimal field as a JSON number, or null when the line has no such field or it is no number.
std::string DecimalOrNull(const LogLine& line, const char* name) {
  const std::string* value = line.Field(name);
  if (value == nullptr || value->empty() ||
      value->find_first_not_of("0123456789") != std::string::npos || value->size() > 18) {
    return "null";
  }
  return *value;
}

std::string Milliseconds(const LogLine& line, long long caseStart, long long frequency) {
  std::string qpc = DecimalOrNull(line, "qpc");
  if (qpc == "null") {
    return qpc;
  }
  long long counts = std::strtoll(qpc.c_str(), nullptr, 10) - caseStart;
  char text[40];
  std::snprintf(text, sizeof text, "%.3f",
                static_cast<double>(counts) * 1000.0 / static_cast<double>(frequency));
  return text;
}

}  // namespace

std::string JsonText(const std::string& text, const AnsiDecoder& decoder) {
  std::string utf8;
  ForEachCharacter(text, decoder, [&utf8](unsigned long code, bool isByte) {
    if (isByte) {
      // A byte that is no character of the code page: the visible text \xNN, as in the JUnit file.
      utf8 += tool_shared::ByteEscape(static_cast<unsigned char>(code));
    } else {
      AppendUtf8(code, &utf8);
    }
  });
  return tool_shared::JsonStringText(utf8);
}

std::string JournalDocument(const std::string& log, long long caseStart, long long kitFrequency,
                            const AnsiDecoder& decoder) {
  std::vector<LogLine> lines = ParseLog(log);
  long long frequency = LogFrequency(lines, kitFrequency > 0 ? kitFrequency : 1);
  std::string json = "[";
  for (size_t i = 0; i < lines.size(); ++i) {
    const LogLine& line = lines[i];
    json += i == 0 ? "\n" : ",\n";
    json += "  {\"event\": \"" + JsonText(line.event, decoder) +
            "\", \"pid\": " + DecimalOrNull(line, "pid") +
            ", \"ms\": " + Milliseconds(line, caseStart, frequency);
    for (const auto& field : line.fields) {
      // The journal's own names come first; a field of the same name (the manager writes none)
      // would make the object ambiguous and is left out.
      if (field.first == "event" || field.first == "pid" || field.first == "ms") {
        continue;
      }
      bool repeated = false;
      for (const auto& earlier : line.fields) {
        if (&earlier == &field) {
          break;
        }
        repeated = repeated || earlier.first == field.first;
      }
      if (!repeated) {
        json += ", \"" + JsonText(field.first, decoder) + "\": \"" +
                JsonText(field.second, decoder) + "\"";
      }
    }
    json += "}";
  }
  json += lines.empty() ? "]\n" : "\n]\n";
  return json;
}

}  // namespace run_cases
