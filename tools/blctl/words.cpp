/*
 * Turns words, lists and process ids into the text blctl prints, each function building its result
 * from its arguments alone, with no shared state.
 */
#include "words.h"

#include <untrusted_text.h>

#include <cstring>

namespace blctl {

bool Is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

std::string Shown(const std::string& text) { return tool_shared::UntrustedText(text); }

std::string QuotedShown(const std::string& text) { return "\"" + Shown(text) + "\""; }

std::string Filled(const std::string& text, std::size_t width) {
  std::string filled;
  std::size_t column = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(" \n", start);
    end = end == std::string::npos ? text.size() : end;
    std::size_t length = end - start;
    // The 1 is the space before the word: at width 10 and column 5, four letters still fit (5 + 1
    // + 4), five start a new line. A word longer than width stays whole on its own line.
    if (column != 0 && column + 1 + length > width) {
      filled += '\n';
      column = 0;
    } else if (column != 0) {
      filled += ' ';
      ++column;
    }
    filled.append(text, start, length);
    column += length;
    if (end < text.size() && text[end] == '\n') {
      filled += '\n';
      column = 0;
    }
    start = end + 1;
  }
  return filled;
}

std::string ListText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last-item test comes after the first-item one, so a single item gets no "and"; two give
    // "a and b".
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

std::string PidText(DWORD processId) { return "pid " + std::to_string(processId); }

std::string EndCommand(DWORD processId) { return "taskkill /PID " + std::to_string(processId); }

}  // namespace blctl
