// blctl: drives the Brimlet Manager through BLAPI.dll from the command line, for people and
// scripts. Every function of the library is reachable; `blctl --help` lists the commands and
// `blctl COMMAND --help` explains one.
//
// Each call prints one line: the function, the result code's name and value, and a plain
// sentence, with a cause line when the system left a reason; or with --json one JSON object per
// call, with the same keys for the same call. The exit statuses are results.h's table.
#include "calls.h"
#include "commands.h"
#include "library.h"
#include "output.h"
#include "results.h"
#include "system.h"
#include "time_limit.h"
#include "words.h"

#include <blapi.h>
#include <dll_search.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace {

using blctl::Args;
using blctl::Command;

using blctl::Is;

bool IsHelp(const char* word) { return Is(word, "--help") || Is(word, "-h"); }

void PrintToolHelp() {
  std::string text = std::string("usage: blctl ") + blctl::kOptionsSynopsis +
                     " COMMAND [ARGUMENTS]\n"
                     "       blctl --help | blctl help COMMAND | blctl COMMAND --help | "
                     "blctl --version\n\n"
                     "Drives the Brimlet Manager through BLAPI.dll. Commands:\n";
  for (const Command* command : blctl::AllCommands()) {
    text += std::string("  ") + command->synopsis + "\n";
  }
  text +=
      "\nOptions may stand anywhere on the line.\n"
      "--json prints one JSON object per call instead of a line of text.\n" +
      blctl::TimeLimitHelp() +
      "An option that takes a value may be written --timeout SECONDS or --timeout=SECONDS.\n"
      "--version prints blctl's version and the loaded library's.\n\n";
  text += blctl::ExitStatusHelp();
  blctl::out::Text(text);
}

void PrintCommandHelp(const Command& command) {
  blctl::out::Text(std::string("usage: blctl ") + blctl::kOptionsSynopsis + " " + command.synopsis +
                   "\n\n" + command.help() + "\n");
}

int PrintVersion() {
  DWORD version = 0;
  bool known = blctl::Blapi().GetApiVersion(&version) == BL_OK;
  // Another interface version than the one blctl was built with is no error of its own: a note.
  std::string note;
  if (known && version != BL_API_VERSION) {
    note = "the library's interface version is not " + blctl::Hex(BL_API_VERSION) +
           ", the one this blctl was built with: use the BLAPI.dll that came with it";
  }
  blctl::sys::LoadedLibrary library = blctl::sys::LoadedBlapi();
  if (blctl::out::JsonWanted()) {
    blctl::Json object = blctl::Json::object();
    object["blctl"] = BLCTL_VERSION;
    object["library"] = library.found ? blctl::Json(library.pathUtf8) : blctl::Json(nullptr);
    object["file_version"] =
        library.fileVersion.empty() ? blctl::Json(nullptr) : blctl::Json(library.fileVersion);
    object["interface_version"] = known ? blctl::Json(version) : blctl::Json(nullptr);
    object["note"] = note.empty() ? blctl::Json(nullptr) : blctl::Json(note);
    blctl::out::Object(object);
  } else {
    std::string where = library.found
                            ? blctl::Shown(library.path) + ", file version " +
                                  (library.fileVersion.empty() ? "unknown" : library.fileVersion)
                            : std::string("library linked in (no BLAPI.dll on this build)");
    blctl::out::Line(std::string("blctl ") + BLCTL_VERSION + "; " + where + "; interface version " +
                     (known ? blctl::Hex(version) : std::string("unknown")));
    if (!note.empty()) {
      blctl::out::Line("note: " + note);
    }
  }
  return blctl::kExitOk;
}

// BLAPI.dll's exports into blctl's table; on failure the reason and the fix are printed.
bool LoadBlapi() {
  std::string problem;
  unsigned long systemError = 0;
  if (blctl::LoadLibraryFunctions(&problem, &systemError)) {
    return true;
  }
  blctl::ReportLibraryFailure(problem, systemError);
  return false;
}

// The options, wherever they stand, taken out of the words; false on a bad option value.
struct Options {
  bool json = false;
  bool version = false;
  unsigned timeoutSeconds = 0;
  bool timeoutGiven = false;
};

// The options that take a value, the tool's own and the commands' (app start's --flags). Each
// is written `--name VALUE` or `--name=VALUE`, alike.
constexpr const char* kValueOptions[] = {"--timeout", "--flags"};

// The words of the command line with every `--name=VALUE` of a value option split into
// `--name` and `VALUE`, so that everything after reads one form. `pieces` keeps the split texts.
Args SplitValueOptions(int argc, char** argv, std::deque<std::string>* pieces) {
  Args words;
  for (int i = 1; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    bool split = false;
    for (const char* option : kValueOptions) {
      size_t length = std::strlen(option);
      split = split || (equals != nullptr && static_cast<size_t>(equals - argv[i]) == length &&
                        std::strncmp(argv[i], option, length) == 0);
    }
    if (!split) {
      words.push_back(argv[i]);
      continue;
    }
    pieces->emplace_back(argv[i], static_cast<size_t>(equals - argv[i]));
    words.push_back(pieces->back().c_str());
    words.push_back(equals + 1);
  }
  return words;
}

bool TakeOptions(const Args& line, Options* options, Args* words) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (Is(line[i], "--json")) {
      options->json = true;
    } else if (Is(line[i], "--version")) {
      options->version = true;
    } else if (Is(line[i], "--timeout")) {
      unsigned long long seconds = 0;
      // Up to the longest; 0 for none.
      if (i + 1 >= line.size() ||
          !blctl::ParseNumber(line[i + 1], blctl::kLongestTimeoutSeconds, &seconds)) {
        return false;
      }
      options->timeoutSeconds = static_cast<unsigned>(seconds);
      options->timeoutGiven = true;
      ++i;
    } else {
      words->push_back(line[i]);
    }
  }
  return true;
}

int Run(int argc, char** argv) {
  Options options;
  Args words;
  std::deque<std::string> pieces;
  bool good = TakeOptions(SplitValueOptions(argc, argv, &pieces), &options, &words);
  blctl::out::UseJson(options.json);
  if (!good) {
    return blctl::UsageError(nullptr, ("--timeout needs a number of seconds, 0 to " +
                                       std::to_string(blctl::kLongestTimeoutSeconds))
                                          .c_str());
  }
  if (options.version) {
    if (!words.empty()) {
      return blctl::UsageError(
          nullptr,
          ("--version takes no command or arguments, and was given '" + std::string(words[0]) + "'")
              .c_str());
    }
    return LoadBlapi() ? PrintVersion() : blctl::kExitLibrary;
  }
  if (words.empty()) {
    return blctl::UsageError(nullptr, "needs a command (blctl --help lists them)");
  }
  // Where a command belongs: "--" (which ends the options in many tools, but blctl's options may
  // stand anywhere and it takes no such mark) and an option blctl does not know, each said so.
  if (Is(words[0], "--")) {
    return blctl::UsageError(nullptr,
                             "'--' is not used by blctl: its options may stand anywhere; give "
                             "the command itself (blctl --help lists them)");
  }
  if (words[0][0] == '-' && !IsHelp(words[0])) {
    return blctl::UsageError(nullptr, ("unknown option '" + std::string(words[0]) +
                                       "' (the options are --json, --timeout SECONDS, "
                                       "--version and --help)")
                                          .c_str());
  }
  if (IsHelp(words[0]) || Is(words[0], "help")) {
    if (words.size() == 1) {
      PrintToolHelp();
      return blctl::kExitOk;
    }
    const Command* command = blctl::FindCommand(words[1]);
    if (command == nullptr || words.size() > 2) {
      return blctl::UsageError(nullptr, ("help: unknown command '" + std::string(words[1]) + "'" +
                                         (words.size() > 2 ? " or more than one" : ""))
                                            .c_str());
    }
    PrintCommandHelp(*command);
    return blctl::kExitOk;
  }
  const Command* command = blctl::FindCommand(words[0]);
  if (command == nullptr) {
    return blctl::UsageError(nullptr, ("unknown command '" + std::string(words[0]) + "'").c_str());
  }
  Args args(words.begin() + 1, words.end());
  for (const char* arg : args) {
    if (IsHelp(arg)) {
      PrintCommandHelp(*command);
      return blctl::kExitOk;
    }
  }
  if (args.size() < command->minArgs || args.size() > command->maxArgs) {
    return blctl::UsageError(command, command->maxArgs == 0            ? "takes no arguments"
                                      : args.size() < command->minArgs ? "needs more arguments"
                                                                       : "too many arguments");
  }
  if (!LoadBlapi()) {
    return blctl::kExitLibrary;
  }
  unsigned limit =
      options.timeoutGiven ? options.timeoutSeconds : blctl::DefaultTimeLimit(*command, args);
  blctl::SetTimeLimit(limit, options.timeoutGiven);
  bool boundsItsOwnWaits =
      command->boundsItsOwnWaits ||
      (command->boundsItsOwnWaitsWith != nullptr && command->boundsItsOwnWaitsWith(args));
  if (limit != 0 && !boundsItsOwnWaits) {
    blctl::StartTimeLimit();
  }
  // Every command that reaches the manager or its settings (doctor says it among its checks).
  if (command != &blctl::kVersionCommand && command != &blctl::kDoctorCommand) {
    blctl::NoteTestRun();
  }
  return command->run(*command, args);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything loads a DLL: BLAPI.dll itself is loaded by its full path (library_win32.cpp),
  // and what the system loads for blctl later comes from the system's folder or blctl's own.
  tool_shared::RestrictDllSearch();
  int status = Run(argc, argv);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || blctl::out::Failed()) {
    return blctl::kExitOutputFailed;
  }
  return status;
}
