// blctl: drives the Brimlet Manager through BLAPI.dll from the command line, for people and
// scripts. Every function of the library is reachable; `blctl --help` lists the commands and
// `blctl COMMAND --help` explains one.
//
// Each call prints one line: the function, the result code's name and value, and a plain
// sentence, or with --json one JSON object per line. The exit status tells the outcome apart:
//   0                 every call returned BL_OK
//   2                 bad arguments: nothing was called
//   3                 refresh-conduits: the manager replied with a value of its own
//   10 + (code - 0x10000000)   the failure code of the call, 11 (BL_ERR_NOT_RUNNING) to
//                     20 (BL_ERR_NULL_ARG); for probe, the first failure among its calls
#include <blapi.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitManagerValue = 3;
constexpr int kExitFailureBase = 10;

// The result codes of blapi.h, each with a sentence for people; the names come from BlResultName.
struct ResultInfo {
  DWORD code;
  const char* sentence;
};

const ResultInfo kResults[] = {
    {BL_OK, "done"},
    {BL_ERR_NOT_RUNNING, "the manager is not running"},
    {BL_ERR_BAD_CONN_TYPE, "the connection type is not known"},
    {BL_ERR_NOT_CONFIRMED,
     "the manager did not confirm: not acknowledged, or the setting is not as wanted"},
    {BL_ERR_SETTING_WRITE, "the listener setting could not be written"},
    {BL_ERR_BAD_APP_ACTION, "the application action is not known"},
    {BL_ERR_STOP_FAILED, "the manager refused to quit, or its window did not go away in time"},
    {BL_ERR_NO_PATH, "the manager's program path could not be read"},
    {BL_ERR_LAUNCH_FAILED,
     "the manager could not be started, or its window did not appear in time"},
    {BL_ERR_BAD_CONN_STATE, "the listener state is not on or off"},
    {BL_ERR_NULL_ARG, "a required output pointer was null"},
};

const ResultInfo* FindResult(DWORD code) {
  for (const ResultInfo& info : kResults) {
    if (info.code == code) {
      return &info;
    }
  }
  return nullptr;
}

int ExitStatusOf(DWORD code) {
  if (code == BL_OK) {
    return kExitOk;
  }
  if (FindResult(code) != nullptr) {
    return kExitFailureBase + static_cast<int>(code - 0x10000000u);
  }
  return kExitManagerValue;
}

bool g_json = false;

std::string JsonString(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') {
      out += '\\';
    }
    out += *c;
  }
  return out + "\"";
}

// How a delivered value is shown in a line of text; JSON always gives the number itself.
enum class Shown { Hex, Decimal, Flag };

// One call's outcome, and the value it delivered when it has one.
struct Outcome {
  const char* call;
  DWORD code;
  const char* valueName = nullptr;
  DWORD value = 0;
  Shown shown = Shown::Decimal;
};

// A stored flag reads as on or off only when it is 1 or 0; any other value as its number.
std::string ShownValue(DWORD value, Shown shown) {
  char text[16];
  if (shown == Shown::Flag && value <= 1) {
    return value == 1 ? "on" : "off";
  }
  if (shown == Shown::Hex) {
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  } else {
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  }
  return text;
}

void Print(const Outcome& outcome) {
  const ResultInfo* info = FindResult(outcome.code);
  // Any other value is a reply the manager chose (BlRefreshConduitInfo hands it on).
  const char* name = info != nullptr ? BlResultName(outcome.code) : "MANAGER_VALUE";
  const char* sentence =
      info != nullptr ? info->sentence : "the manager replied with a value of its own";
  // A value is shown only when the call delivered it.
  bool showValue = outcome.valueName != nullptr && (outcome.code == BL_OK || info == nullptr);
  if (g_json) {
    std::printf("{\"call\":%s,\"code\":%lu,\"name\":%s,\"message\":%s",
                JsonString(outcome.call).c_str(), static_cast<unsigned long>(outcome.code),
                JsonString(name).c_str(), JsonString(sentence).c_str());
    if (showValue) {
      std::printf(",%s:%lu", JsonString(outcome.valueName).c_str(),
                  static_cast<unsigned long>(outcome.value));
    }
    std::printf("}\n");
  } else {
    std::printf("%s: %s (0x%08lX): %s", outcome.call, name,
                static_cast<unsigned long>(outcome.code), sentence);
    if (showValue) {
      std::printf("; %s = %s", outcome.valueName, ShownValue(outcome.value, outcome.shown).c_str());
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

int Finish(const Outcome& outcome) {
  Print(outcome);
  return ExitStatusOf(outcome.code);
}

// A decimal or 0x-prefixed 32-bit value, all of the argument. Read as 64 bits, since unsigned
// long is only 32 bits on Windows and strtoul would clamp a larger value instead of failing.
bool ParseValue(const char* text, DWORD* value) {
  if (!std::isdigit(static_cast<unsigned char>(text[0]))) {
    return false;  // no sign, no white space
  }
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull) {
    return false;
  }
  *value = static_cast<DWORD>(parsed);
  return true;
}

using Args = std::vector<const char*>;

// A command: its name, its synopsis, its help, and the handler, which returns the exit status or
// -1 for a usage error (then nothing has been called).
struct Command {
  const char* name;
  const char* synopsis;
  const char* help;
  int (*run)(const Args& args);
};

int UsageError(const char* command, const char* problem);

// --- the calls -------------------------------------------------------------------------------

Outcome CallVersion() {
  DWORD version = 0;
  DWORD code = BlGetApiVersion(&version);
  return {"BlGetApiVersion", code, "version", version, Shown::Hex};
}

Outcome CallStatus() { return {"BlCheckApiStatus", BlCheckApiStatus()}; }

Outcome CallSyncStatus() {
  DWORD status = 0;
  DWORD code = BlGetSyncStatus(&status);
  return {"BlGetSyncStatus", code, "syncing", status};
}

struct Listener {
  const char* name;
  DWORD type;
};
const Listener kListeners[] = {
    {"local", CONN_LOCAL}, {"modem", CONN_MODEM}, {"network", CONN_NETWORK}};

const Listener* FindListener(const char* name) {
  for (const Listener& listener : kListeners) {
    if (std::strcmp(listener.name, name) == 0) {
      return &listener;
    }
  }
  return nullptr;
}

Outcome CallCommGet(const Listener& listener) {
  DWORD state = 0;
  DWORD code = BlGetCommStatus(listener.type, &state);
  return {"BlGetCommStatus", code, listener.name, state, Shown::Flag};
}

// The manager's reply is the result; one that is no result code is shown as its value.
Outcome CallRefreshConduits() {
  DWORD reply = BlRefreshConduitInfo();
  return {"BlRefreshConduitInfo", reply, "reply", reply, Shown::Hex};
}

Outcome CallCommSet(const Listener& listener, DWORD state) {
  return {"BlSetCommStatus", BlSetCommStatus(listener.type, state)};
}

// --- the commands ----------------------------------------------------------------------------

int RunVersion(const Args& args) {
  if (!args.empty()) {
    return UsageError("version", "takes no arguments");
  }
  return Finish(CallVersion());
}

int RunStatus(const Args& args) {
  if (!args.empty()) {
    return UsageError("status", "takes no arguments");
  }
  return Finish(CallStatus());
}

int RunSyncStatus(const Args& args) {
  if (!args.empty()) {
    return UsageError("sync-status", "takes no arguments");
  }
  return Finish(CallSyncStatus());
}

int RunComm(const Args& args) {
  if (args.empty()) {
    return UsageError("comm", "needs get or set");
  }
  if (std::strcmp(args[0], "get") == 0) {
    if (args.size() > 2) {
      return UsageError("comm", "get takes at most one listener");
    }
    if (args.size() == 2) {
      const Listener* listener = FindListener(args[1]);
      if (listener == nullptr) {
        return UsageError("comm", "the listener is local, modem or network");
      }
      return Finish(CallCommGet(*listener));
    }
    int status = kExitOk;
    for (const Listener& listener : kListeners) {
      int one = Finish(CallCommGet(listener));
      if (status == kExitOk) {
        status = one;
      }
    }
    return status;
  }
  if (std::strcmp(args[0], "set") == 0) {
    if (args.size() != 3) {
      return UsageError("comm", "set needs a listener and on or off");
    }
    const Listener* listener = FindListener(args[1]);
    if (listener == nullptr) {
      return UsageError("comm", "the listener is local, modem or network");
    }
    DWORD state = 0;
    if (std::strcmp(args[2], "on") == 0) {
      state = 1;
    } else if (std::strcmp(args[2], "off") != 0) {
      return UsageError("comm", "the state is on or off");
    }
    return Finish(CallCommSet(*listener, state));
  }
  return UsageError("comm", "needs get or set");
}

struct LaunchOption {
  const char* option;
  DWORD flag;
};
const LaunchOption kLaunchOptions[] = {
    {"-d", LAUNCH_FLAG_D},   {"-r", LAUNCH_FLAG_R},   {"-v", LAUNCH_FLAG_V},
    {"-l1", LAUNCH_FLAG_L1}, {"-l2", LAUNCH_FLAG_L2}, {"-c", LAUNCH_FLAG_C},
};

// The launch flags from the manager's own switch names, or --flags VALUE for the raw bits.
bool ParseLaunchFlags(const Args& args, size_t first, DWORD* flags, const char** problem) {
  *flags = 0;
  for (size_t i = first; i < args.size(); ++i) {
    if (std::strcmp(args[i], "--flags") == 0) {
      DWORD raw = 0;
      if (i + 1 >= args.size() || !ParseValue(args[i + 1], &raw)) {
        *problem = "--flags needs a 32-bit value";
        return false;
      }
      *flags |= raw;
      ++i;
      continue;
    }
    bool known = false;
    for (const LaunchOption& option : kLaunchOptions) {
      if (std::strcmp(args[i], option.option) == 0) {
        *flags |= option.flag;
        known = true;
      }
    }
    if (!known) {
      *problem = "unknown launch switch (use -d, -r, -v, -l1, -l2, -c or --flags VALUE)";
      return false;
    }
  }
  return true;
}

int RunApp(const Args& args) {
  struct Action {
    const char* name;
    DWORD action;
  };
  const Action actions[] = {{"stop", APP_STOP}, {"start", APP_START}, {"restart", APP_RESTART}};
  if (args.empty()) {
    return UsageError("app", "needs stop, start or restart");
  }
  for (const Action& action : actions) {
    if (std::strcmp(args[0], action.name) != 0) {
      continue;
    }
    DWORD flags = 0;
    const char* problem = nullptr;
    if (action.action == APP_STOP && args.size() > 1) {
      return UsageError("app", "stop takes no switches");
    }
    if (!ParseLaunchFlags(args, 1, &flags, &problem)) {
      return UsageError("app", problem);
    }
    return Finish({"BlSetAppStatus", BlSetAppStatus(action.action, flags)});
  }
  return UsageError("app", "needs stop, start or restart");
}

int RunShow(const Args& args) {
  if (args.empty()) {
    return UsageError("show", "needs setup, custom, log N or file-link N");
  }
  const char* what = args[0];
  if (std::strcmp(what, "setup") == 0 || std::strcmp(what, "custom") == 0) {
    if (args.size() != 1) {
      return UsageError("show", "setup and custom take no value");
    }
    if (what[0] == 's') {
      return Finish({"BlDisplaySetupDlg", BlDisplaySetupDlg()});
    }
    return Finish({"BlDisplayCustomDlg", BlDisplayCustomDlg()});
  }
  if (std::strcmp(what, "log") == 0 || std::strcmp(what, "file-link") == 0) {
    DWORD value = 0;
    if (args.size() != 2 || !ParseValue(args[1], &value)) {
      return UsageError("show", "log and file-link need one 32-bit value");
    }
    if (what[0] == 'l') {
      return Finish({"BlDisplayLog", BlDisplayLog(value)});
    }
    return Finish({"BlDisplayFileLink", BlDisplayFileLink(value)});
  }
  return UsageError("show", "needs setup, custom, log N or file-link N");
}

int RunResetComm(const Args& args) {
  if (!args.empty()) {
    return UsageError("reset-comm", "takes no arguments");
  }
  return Finish({"BlResetComm", BlResetComm()});
}

int RunRefreshConduits(const Args& args) {
  if (!args.empty()) {
    return UsageError("refresh-conduits", "takes no arguments");
  }
  return Finish(CallRefreshConduits());
}

// Every query and request that changes nothing lasting, one line each, whatever the ones before
// returned: version, status, sync status, the listener flags, the dialogs, the log, the reset,
// the refresh and the file link. It never stops, starts or switches anything.
int RunProbe(const Args& args) {
  if (!args.empty()) {
    return UsageError("probe", "takes no arguments");
  }
  std::vector<Outcome> outcomes = {CallVersion(), CallStatus(), CallSyncStatus()};
  for (const Listener& listener : kListeners) {
    outcomes.push_back(CallCommGet(listener));
  }
  outcomes.push_back({"BlDisplayCustomDlg", BlDisplayCustomDlg()});
  outcomes.push_back({"BlDisplaySetupDlg", BlDisplaySetupDlg()});
  outcomes.push_back({"BlDisplayLog", BlDisplayLog(0)});
  outcomes.push_back({"BlResetComm", BlResetComm()});
  outcomes.push_back(CallRefreshConduits());
  outcomes.push_back({"BlDisplayFileLink", BlDisplayFileLink(0)});
  int status = kExitOk;
  for (const Outcome& outcome : outcomes) {
    Print(outcome);
    if (status == kExitOk) {
      status = ExitStatusOf(outcome.code);
    }
  }
  return status;
}

const Command kCommands[] = {
    {"version", "version", "Prints the library's interface version (BlGetApiVersion).", RunVersion},
    {"status", "status",
     "Asks the running manager whether it is ready (BlCheckApiStatus): BL_OK when it\n"
     "acknowledges.",
     RunStatus},
    {"sync-status", "sync-status",
     "Asks the running manager whether it is syncing (BlGetSyncStatus): syncing = 1 or 0.",
     RunSyncStatus},
    {"comm", "comm get [local|modem|network] | comm set local|modem|network on|off",
     "get: prints the stored listener flag of one connection type, or of all three\n"
     "(BlGetCommStatus); a flag other than 0 or 1 is printed as its number.\n"
     "set: switches one listener on or off (BlSetCommStatus): through the running manager,\n"
     "or in its settings when it is not running; then reads the flag back.",
     RunComm},
    {"app", "app stop | app start [SWITCHES] | app restart [SWITCHES]",
     "Stops, starts or restarts the manager (BlSetAppStatus). SWITCHES choose the manager's\n"
     "command line when it is started: -d, -r (ignored with -d), -v, -l1, -l2, -c, or\n"
     "--flags VALUE for the raw launch flags. Starting a running manager does nothing.\n"
     "Stopping waits up to about 6 s for its window to go, starting up to about 120 s for it\n"
     "to appear.",
     RunApp},
    {"show", "show setup | show custom | show log N | show file-link N",
     "Asks the running manager to show its setup or custom dialog, its log or a file link\n"
     "(BlDisplaySetupDlg, BlDisplayCustomDlg, BlDisplayLog, BlDisplayFileLink). N is a 32-bit\n"
     "value, decimal or 0x-prefixed, passed on to the manager as it is.",
     RunShow},
    {"reset-comm", "reset-comm",
     "Asks the running manager to reset its communications (BlResetComm).", RunResetComm},
    {"refresh-conduits", "refresh-conduits",
     "Asks the running manager to refresh its conduit information (BlRefreshConduitInfo) and\n"
     "prints its reply; a reply that is no result code exits with status 3.",
     RunRefreshConduits},
    {"probe", "probe",
     "Calls every query and request that changes nothing lasting, one line each: version,\n"
     "status, sync status, the three listener flags, the dialogs, the log, the reset, the\n"
     "refresh and the file link. Never stops, starts or switches anything.",
     RunProbe},
};

const Command* FindCommand(const char* name) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) {
      return &command;
    }
  }
  return nullptr;
}

void PrintToolHelp(FILE* out) {
  std::fprintf(out,
               "usage: blctl [--json] COMMAND [ARGUMENTS]\n"
               "       blctl --help | blctl COMMAND --help\n\n"
               "Drives the Brimlet Manager through BLAPI.dll. Commands:\n");
  for (const Command& command : kCommands) {
    std::fprintf(out, "  %s\n", command.synopsis);
  }
  std::fprintf(out,
               "\n--json prints one JSON object per call instead of a line of text.\n"
               "Exit status: 0 for BL_OK, 2 for bad arguments (nothing called), 3 for a\n"
               "refresh reply of the manager's own, 11 to 20 for BL_ERR_NOT_RUNNING (0x10000001)\n"
               "to BL_ERR_NULL_ARG (0x1000000A).\n");
}

void PrintCommandHelp(const Command& command) {
  std::printf("usage: blctl [--json] %s\n\n%s\n", command.synopsis, command.help);
}

int UsageError(const char* name, const char* problem) {
  const Command* command = FindCommand(name);
  std::fprintf(stderr, "blctl %s: %s\nusage: blctl [--json] %s\n", name, problem,
               command != nullptr ? command->synopsis : name);
  return kExitUsage;
}

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --json may stand anywhere; everything else is the command and its arguments.
  Args words;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      g_json = true;
    } else {
      words.push_back(argv[i]);
    }
  }
  if (words.empty()) {
    PrintToolHelp(stderr);
    return kExitUsage;
  }
  if (IsHelp(words[0]) || std::strcmp(words[0], "help") == 0) {
    if (words.size() > 1) {
      if (const Command* command = FindCommand(words[1])) {
        PrintCommandHelp(*command);
        return kExitOk;
      }
    }
    PrintToolHelp(stdout);
    return kExitOk;
  }
  const Command* command = FindCommand(words[0]);
  if (command == nullptr) {
    std::fprintf(stderr, "blctl: unknown command '%s'\n", words[0]);
    PrintToolHelp(stderr);
    return kExitUsage;
  }
  Args args(words.begin() + 1, words.end());
  for (const char* arg : args) {
    if (IsHelp(arg)) {
      PrintCommandHelp(*command);
      return kExitOk;
    }
  }
  return command->run(args);
}
