#include "command_line_switches.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits at blanks; a double-quoted part belongs to its word, without the quotes.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  const char* at = text;
  while (*at != '\0') {
    while (IsBlank(*at)) {
      ++at;
    }
    if (*at == '\0') {
      break;
    }
    std::string word;
    bool quoted = false;
    for (; *at != '\0' && (quoted || !IsBlank(*at)); ++at) {
      if (*at == '"') {
        quoted = !quoted;
      } else {
        word += *at;
      }
    }
    words.push_back(word);
  }
  return words;
}

bool IsSwitch(const std::string& word) { return !word.empty() && word[0] == '-'; }

}  // namespace

LaunchSwitches ParseLaunchSwitches(const char* commandLine) {
  LaunchSwitches switches;
  std::vector<std::string> words = SplitWords(commandLine != nullptr ? commandLine : "");
  size_t first = (!words.empty() && !IsSwitch(words[0])) ? 1 : 0;  // the program's own name
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "-d") {
      switches.d = true;
    } else if (word == "-r") {
      switches.r = true;
    } else if (word == "-v") {
      switches.v = true;
    } else if (word == "-l1") {
      switches.l1 = true;
    } else if (word == "-l2") {
      switches.l2 = true;
    } else if (word == "-c") {
      switches.c = true;
    } else if (word == "--help") {
      switches.help = true;
    } else {
      switches.unknown.push_back(word);
    }
  }
  return switches;
}

std::string DescribeSwitches(const LaunchSwitches& switches) {
  std::string text;
  const std::pair<bool, const char*> known[] = {{switches.d, "-d"},   {switches.r, "-r"},
                                                {switches.v, "-v"},   {switches.l1, "-l1"},
                                                {switches.l2, "-l2"}, {switches.c, "-c"}};
  for (const auto& entry : known) {
    if (entry.first) {
      text += text.empty() ? "" : " ";
      text += entry.second;
    }
  }
  return text.empty() ? "none" : text;
}
