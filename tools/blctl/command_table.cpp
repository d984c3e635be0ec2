#include "commands.h"

#include "output.h"
#include "results.h"
#include "words.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace blctl {
namespace {

// The commands in the order help lists them.
const Command* const kCommands[] = {
    &kVersionCommand, &kStatusCommand, &kSyncStatusCommand, &kCommCommand,
    &kAppCommand,     &kShowCommand,   &kResetCommCommand,  &kRefreshConduitsCommand,
    &kProbeCommand,   &kWaitCommand,   &kDoctorCommand,
};

// The commands as --help names them with their default time limits, in the order it names them:
// a command, or a command with the word that chooses its limit (comm set and comm get, say). The
// seconds are the commands' own (DefaultTimeLimit), and help groups the forms by them; `whyNone`
// says why a form has no limit.
struct TimeLimitForm {
  const Command* command;
  const char* word;  // null: the command whatever its arguments
  const char* whyNone;
};
const TimeLimitForm kTimeLimitForms[] = {
    {&kStatusCommand, nullptr, nullptr},
    {&kSyncStatusCommand, nullptr, nullptr},
    {&kResetCommCommand, nullptr, nullptr},
    {&kRefreshConduitsCommand, nullptr, nullptr},
    {&kCommCommand, "set", nullptr},
    {&kProbeCommand, nullptr, nullptr},
    {&kAppCommand, "stop", nullptr},
    {&kAppCommand, "start", nullptr},
    {&kAppCommand, "restart", nullptr},
    {&kWaitCommand, nullptr, nullptr},
    {&kShowCommand, nullptr, "a dialog may hold the call"},
    {&kCommCommand, "get", "it sends nothing"},
    {&kVersionCommand, nullptr, nullptr},
    {&kDoctorCommand, nullptr, nullptr},
};

// The width the paragraph of time limits is filled to, as it was written.
constexpr std::size_t kTimeLimitHelpWidth = 88;

unsigned LimitOf(const TimeLimitForm& form) {
  Args args;
  if (form.word != nullptr) {
    args.push_back(form.word);
  }
  return DefaultTimeLimit(*form.command, args);
}

// "comm set", "show (a dialog may hold the call)".
std::string FormText(const TimeLimitForm& form) {
  return std::string(form.command->name) +
         (form.word != nullptr ? std::string(" ") + form.word : "") +
         (form.whyNone != nullptr ? std::string(" (") + form.whyNone + ")" : "");
}

// "30 s for status, ... and probe; 40 s for app stop; ...; none for show (...), ... and doctor":
// each limit in the order its first form comes, no limit last.
std::string LimitsText() {
  std::vector<unsigned> limits;
  for (const TimeLimitForm& form : kTimeLimitForms) {
    if (std::find(limits.begin(), limits.end(), LimitOf(form)) == limits.end()) {
      limits.push_back(LimitOf(form));
    }
  }
  std::stable_partition(limits.begin(), limits.end(), [](unsigned limit) { return limit != 0; });
  std::string text;
  for (unsigned limit : limits) {
    std::vector<std::string> forms;
    for (const TimeLimitForm& form : kTimeLimitForms) {
      if (LimitOf(form) == limit) {
        forms.push_back(FormText(form));
      }
    }
    text += (text.empty() ? "" : "; ") + (limit != 0 ? SecondsText(limit) : std::string("none")) +
            " for " + ListText(forms);
  }
  return text;
}

}  // namespace

std::string TimeLimitHelp() {
  // The first line's break is the text's own; the rest is filled.
  std::string text =
      "--timeout SECONDS ends the whole command after that time (a manager that hangs holds\n"
      "a call without end), and bounds wait; --timeout 0 sets no limit. Without it: " +
      LimitsText() + ".";
  return Filled(text, kTimeLimitHelpWidth) + "\n";
}

std::string SecondsText(unsigned seconds) { return std::to_string(seconds) + " s"; }

unsigned MessageTimeLimit(const Args&) { return kMessageLimitSeconds; }
unsigned NoTimeLimit(const Args&) { return 0; }

// Compares whole words in table order; an unknown word gives null, which UsageError accepts.
const Command* FindCommand(const char* name) {
  for (const Command* command : kCommands) {
    if (Is(name, command->name)) {
      return command;
    }
  }
  return nullptr;
}

// Built on the first call and kept until exit, so the returned reference stays valid.
const std::vector<const Command*>& AllCommands() {
  static const std::vector<const Command*> all(std::begin(kCommands), std::end(kCommands));
  return all;
}

int UsageError(const Command* command, const char* problem) {
  std::string usage = std::string("blctl ") + kOptionsSynopsis + " " +
                      (command != nullptr ? command->synopsis : "COMMAND [ARGUMENTS]");
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["error"] = "usage";
    object["command"] = command != nullptr ? Json(command->name) : Json(nullptr);
    object["problem"] = out::Utf8(problem);
    object["usage"] = usage;
    out::ErrorObject(object);
  } else {
    out::Error(std::string("blctl") + (command != nullptr ? std::string(" ") + command->name : "") +
               ": " + Shown(problem) + "\nusage: " + usage + "\n");
  }
  return kExitUsage;
}

// Calls the pointer unchecked, so each command must supply a function, NoTimeLimit if it has no
// limit.
unsigned DefaultTimeLimit(const Command& command, const Args& args) {
  return command.defaultTimeLimit(args);
}

}  // namespace blctl
