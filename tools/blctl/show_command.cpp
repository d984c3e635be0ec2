/*
 * Runs blctl show and offers the same calls to other commands through CallShow. A table ties each
 * word to a library function, and the function's shape decides whether a value is needed. RunShow
 * checks the user's arguments against that entry before anything is called, while CallShow goes
 * straight to the call.
 */
#include "show_command.h"

#include "calls.h"
#include "commands.h"
#include "library.h"
#include "words.h"

#include <string>

namespace blctl {
namespace {

// Exactly one of the two pointers is set in each entry. A null `plain` marks a display that takes
// a value, and both the argument checks and CallDisplay rely on that.
struct Display {
  const char* word;
  const char* call;
  DWORD (*plain)();
  DWORD (*withValue)(DWORD);
};
// Plain functions over the exports, which are stdcall on 32-bit x86 and so fit no plain pointer.
DWORD SetupDlg() { return Blapi().DisplaySetupDlg(); }
DWORD CustomDlg() { return Blapi().DisplayCustomDlg(); }
DWORD ShowLog(DWORD value) { return Blapi().DisplayLog(value); }
DWORD FileLink(DWORD value) { return Blapi().DisplayFileLink(value); }
const Display kDisplays[] = {
    {"setup", "BlDisplaySetupDlg", SetupDlg, nullptr},
    {"custom", "BlDisplayCustomDlg", CustomDlg, nullptr},
    {"log", "BlDisplayLog", nullptr, ShowLog},
    {"file-link", "BlDisplayFileLink", nullptr, FileLink},
};

const Display* FindDisplay(const char* word) {
  for (const Display& display : kDisplays) {
    if (Is(word, display.word)) {
      return &display;
    }
  }
  return nullptr;
}

// `value` is dropped for a display without one, so callers may pass 0 there.
Outcome CallDisplay(const Display& display, DWORD value) {
  return display.plain != nullptr ? CallManager(display.call, display.plain)
                                  : CallWithValue(display.call, display.withValue, value);
}

int RunShow(const Command& self, const Args& args) {
  const Display* display = FindDisplay(args[0]);
  if (display == nullptr) {
    return UsageError(&self, "needs setup, custom, log N or file-link N");
  }
  DWORD value = 0;
  if (display->plain != nullptr && args.size() != 1) {
    return UsageError(&self, "setup and custom take no value");
  }
  // The size is tested first, so args[1] is never read when it is absent: "log" alone ends in the
  // usage error, while "log 0x10" goes on with 16.
  if (display->plain == nullptr && (args.size() != 2 || !ParseValue(args[1], &value))) {
    return UsageError(&self, "log and file-link need one 32-bit value");
  }
  NoteSeveralManagers();
  return Finish(CallDisplay(*display, value));
}

}  // namespace

// `what` must be a word in kDisplays, because the lookup's null result is not checked here. User
// input goes through RunShow, which does check it.
Outcome CallShow(const char* what, DWORD value) { return CallDisplay(*FindDisplay(what), value); }

// No time limit: the manager may hold the call while its dialog is open.
const Command kShowCommand = {
    "show",
    "show setup | show custom | show log N | show file-link N",
    [] {
      return std::string(
          "Asks the running manager to show its setup or custom dialog, its log or a file link\n"
          "(BlDisplaySetupDlg, BlDisplayCustomDlg, BlDisplayLog, BlDisplayFileLink). N is a "
          "32-bit\n"
          "value, decimal or 0x-prefixed hexadecimal, passed on to the manager as it is. No time\n"
          "limit unless --timeout sets one: the manager may hold the call while its dialog is "
          "open.");
    },
    1,
    2,
    RunShow,
    NoTimeLimit,
    false};

}  // namespace blctl
