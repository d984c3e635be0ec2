#include "commands.h"

#include "output.h"
#include "results.h"
#include "words.h"

namespace blctl {
namespace {

// The commands in the order help lists them.
const Command* const kCommands[] = {
    &kVersionCommand, &kStatusCommand, &kSyncStatusCommand, &kCommCommand,
    &kAppCommand,     &kShowCommand,   &kResetCommCommand,  &kRefreshConduitsCommand,
    &kProbeCommand,   &kWaitCommand,   &kDoctorCommand,
};

}  // namespace

std::string SecondsText(unsigned seconds) { return std::to_string(seconds) + " s"; }

unsigned MessageTimeLimit(const Args&) { return kMessageLimitSeconds; }
unsigned NoTimeLimit(const Args&) { return 0; }

const Command* FindCommand(const char* name) {
  for (const Command* command : kCommands) {
    if (Is(name, command->name)) {
      return command;
    }
  }
  return nullptr;
}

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

unsigned DefaultTimeLimit(const Command& command, const Args& args) {
  return command.defaultTimeLimit(args);
}

}  // namespace blctl
