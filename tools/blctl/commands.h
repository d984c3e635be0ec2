// blctl's commands: each with its name, synopsis, help, the number of arguments it takes, its
// default time limit and its handler. Each family of commands lives in a file of its own
// (README.md names them) with its arguments' parsing beside what it does; the table of them all,
// in the order help lists them, is command_table.cpp's. A handler gets its own entry, so that a
// usage error names the command it came from.
#pragma once

#include <manager_waits.h>

#include <cstddef>
#include <string>
#include <vector>

namespace blctl {

using Args = std::vector<const char*>;

struct Command {
  const char* name;
  const char* synopsis;
  // The help text, made when it is asked for (some name the library's waits in seconds).
  std::string (*help)();
  std::size_t minArgs;
  std::size_t maxArgs;
  // The exit status; a usage error (nothing called) is UsageError's kExitUsage.
  int (*run)(const Command& self, const Args& args);
  // The time limit the command has unless --timeout sets another, in seconds; 0 for none.
  unsigned (*defaultTimeLimit)(const Args& args);
  // The command bounds its own waits by --timeout (wait): no watchdog is needed.
  bool boundsItsOwnWaits;
  // The same for some of its arguments only (app stop --force, where the limit ends only the
  // ask); null when it depends on none.
  bool (*boundsItsOwnWaitsWith)(const Args& args) = nullptr;
};

// blctl's default time limits in seconds, each written only here: the commands' limits, their
// help texts and blctl --help are built from these values.
// The message commands, comm set and probe: their sends wait for the manager's window procedure.
constexpr unsigned kMessageLimitSeconds = 30;
// app stop: longer than the library's own wait for the window to go, so that its result comes
// first.
constexpr unsigned kStopLimitSeconds = 40;
// app start and restart: longer than the library's waits for a stop and a start together.
constexpr unsigned kStartLimitSeconds = 160;
// wait: its own bound, unless --timeout gives another.
constexpr unsigned kWaitLimitSeconds = 120;
// The longest --timeout: a day.
constexpr unsigned kLongestTimeoutSeconds = 86400;
static_assert(kStopLimitSeconds > manager_waits::kExitSeconds + 1, "the stop's result first");
static_assert(kStartLimitSeconds > manager_waits::kExitSeconds + manager_waits::kStartSeconds + 1,
              "the start's and the restart's results first");

// "30 s": a number of seconds as the help texts and messages write it.
std::string SecondsText(unsigned seconds);

unsigned MessageTimeLimit(const Args& args);
unsigned NoTimeLimit(const Args& args);

// The commands of each family, in the order help lists them.
extern const Command kVersionCommand;
extern const Command kStatusCommand;
extern const Command kSyncStatusCommand;
extern const Command kCommCommand;
extern const Command kAppCommand;
extern const Command kShowCommand;
extern const Command kResetCommCommand;
extern const Command kRefreshConduitsCommand;
extern const Command kProbeCommand;
extern const Command kWaitCommand;
extern const Command kDoctorCommand;

const Command* FindCommand(const char* name);
const std::vector<const Command*>& AllCommands();

// The time limit a command has unless --timeout sets another, in seconds; 0 for none (the
// limits above).
unsigned DefaultTimeLimit(const Command& command, const Args& args);

// "--timeout SECONDS ends the whole command ...": the paragraph of blctl --help on --timeout, with
// each command's default time limit from the limits above.
std::string TimeLimitHelp();

// The synopsis line of the tool's options, for every usage line.
constexpr char kOptionsSynopsis[] = "[--json] [--timeout SECONDS]";

// Prints the usage error (text, or a JSON object with --json) on standard error; returns
// kExitUsage. `command` is null for a word that names no command.
int UsageError(const Command* command, const char* problem);

}  // namespace blctl
