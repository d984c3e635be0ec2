// blctl's commands: each with its name, synopsis, help, the number of arguments it takes and its
// handler. A handler gets its own entry, so that a usage error names the command it came from.
#pragma once

#include <cstddef>
#include <vector>

namespace blctl {

using Args = std::vector<const char*>;

struct Command {
  const char* name;
  const char* synopsis;
  const char* help;
  std::size_t minArgs;
  std::size_t maxArgs;
  // The exit status; a usage error (nothing called) is UsageError's kExitUsage.
  int (*run)(const Command& self, const Args& args);
  // The command bounds its own waits by --timeout (wait): no watchdog is needed.
  bool boundsItsOwnWaits;
};

const Command* FindCommand(const char* name);
const std::vector<const Command*>& AllCommands();

// The time limit a command has unless --timeout sets another, in seconds; 0 for none: 30 for
// the message commands, comm set and probe, 40 for app stop, 160 for app start and restart.
unsigned DefaultTimeLimit(const Command& command, const Args& args);

// The synopsis line of the tool's options, for every usage line.
constexpr char kOptionsSynopsis[] = "[--json] [--timeout SECONDS]";

// Prints the usage error (text, or a JSON object with --json) on standard error; returns
// kExitUsage. `command` is null for a word that names no command.
int UsageError(const Command* command, const char* problem);

// A decimal or 0x-prefixed hexadecimal 32-bit number, all of the text: no sign, no blank, no
// octal ("010" is ten).
bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value);

}  // namespace blctl
