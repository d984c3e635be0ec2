#include "app_switches.h"

#include "words.h"

#include <launch_switches.h>

namespace blctl {
namespace {

// The option word of a switch: its text on the manager's command line, without the blank.
const char* WordOf(const LaunchSwitch& launchSwitch) { return launchSwitch.text + 1; }

// The words of the switches, "-d, -r, ...", each followed by what `about` says of it.
std::string SwitchWords(std::string (*about)(const LaunchSwitch&)) {
  std::string words;
  for (const LaunchSwitch& launchSwitch : kLaunchSwitches) {
    words += (words.empty() ? "" : ", ") + std::string(WordOf(launchSwitch)) + about(launchSwitch);
  }
  return words;
}

std::string NothingMore(const LaunchSwitch&) { return ""; }

// " (ignored with -d)" for a switch that another one overrides.
std::string Overrider(const LaunchSwitch& launchSwitch) {
  for (const LaunchSwitch& other : kLaunchSwitches) {
    if (OverridingFlagOf(launchSwitch) != 0 && FlagOf(other) == OverridingFlagOf(launchSwitch)) {
      return std::string(" (ignored with ") + WordOf(other) + ")";
    }
  }
  return "";
}

}  // namespace

// The launch flags from the manager's own switch names, or --flags VALUE for the raw bits.
bool ParseLaunchFlags(const Args& args, DWORD* flags, std::string* problem) {
  *flags = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (Is(args[i], "--flags")) {
      DWORD raw = 0;
      if (i + 1 >= args.size() || !ParseValue(args[i + 1], &raw)) {
        *problem = "--flags needs a 32-bit value";
        return false;
      }
      *flags |= raw;
      ++i;
      continue;
    }
    const LaunchSwitch* found = nullptr;
    for (const LaunchSwitch& launchSwitch : kLaunchSwitches) {
      if (Is(args[i], WordOf(launchSwitch))) {
        found = &launchSwitch;
      }
    }
    if (found == nullptr) {
      *problem = "unknown launch switch (use " + SwitchWords(NothingMore) + " or --flags VALUE)";
      return false;
    }
    *flags |= FlagOf(*found);
  }
  return true;
}

std::string SwitchWordsForHelp() { return SwitchWords(Overrider); }

}  // namespace blctl
