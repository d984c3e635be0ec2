#include "doctor_hints.h"

#include "results.h"
#include "stored_settings.h"
#include "system.h"
#include "words.h"

#include <manager_settings.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace blctl::doctor {

std::string CountText(int problems, int notes) {
  std::string text = problems == 0   ? std::string("no problems")
                     : problems == 1 ? std::string("1 problem")
                                     : std::to_string(problems) + " problems";
  if (notes > 0) {
    text += ", " + std::to_string(notes) + (notes == 1 ? " note" : " notes");
  }
  return text;
}

int Report::Finish() {
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["call"] = "doctor";
    object["problems"] = problems_;
    object["notes"] = notes_;
    object["checks"] = checks_;
    out::Object(object);
  } else {
    out::Line(CountText(problems_, notes_));
  }
  return problems_ == 0 ? kExitOk : kExitProblem;
}

// In JSON, "hint" is the hints' texts joined by "; " (null when none), and "commands" the
// command lines among them, each to be run as it stands.
void Report::Add(const char* check, const char* result, const std::string& message,
                 const Hints& hints) {
  if (out::JsonWanted()) {
    std::string joined;
    Json commands = Json::array();
    for (const Hint& hint : hints) {
      joined += (joined.empty() ? "" : "; ") + hint.Text();
      if (!hint.command.empty()) {
        commands.push_back(out::Utf8(hint.command));
      }
    }
    Json entry = Json::object();
    entry["check"] = check;
    entry["result"] = result;
    entry["message"] = out::Utf8(message);
    entry["hint"] = joined.empty() ? Json(nullptr) : Json(out::Utf8(joined));
    entry["commands"] = commands;
    checks_.push_back(entry);
    return;
  }
  char label[16];
  std::snprintf(label, sizeof label, "%-8s", result);
  out::Line(std::string(label) + check + ": " + message);
  for (const Hint& hint : hints) {
    out::Line("        hint: " + hint.Text());
  }
}

// The rule is the character set, not a particular cmd.exe's parser: a double quote ends the
// quoting; & | < > ^ are cmd.exe's own, which quotes protect only while every quote on the line
// is where it should be; % expands even inside quotes (in a batch file, and at the prompt for a
// variable that exists) and ! does so under delayed expansion (cmd /v:on); a control character
// cannot stand on a command line; and a byte outside ASCII is read in whatever code page the
// prompt has, the OEM one at a console, and stored as another text.
bool QuotesSafely(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E || std::strchr("\"&|<>^%!", c) != nullptr) {
      return false;
    }
  }
  return true;
}

std::string QuotedArgument(const std::string& text) {
  size_t last = text.find_last_not_of('\\');
  size_t trailing = last == std::string::npos ? text.size() : text.size() - last - 1;
  return "\"" + text + std::string(trailing, '\\') + "\"";
}

std::string RegAdd(const char* section, const char* name, const char* type,
                   const std::string& data) {
  return "reg add \"" + SectionKeyForUsers(section) + "\" /v \"" + name + "\" /t " + type + " /d " +
         data + " /f";
}

Hint PathHint(const std::string& before) {
  return {before + "store the manager's program path",
          RegAdd(manager_settings::kCoreSection, manager_settings::kPathValue, "REG_SZ",
                 QuotedArgument("C:\\full\\path\\to\\manager.exe"))};
}

namespace {

// The repair in regedit, for a text no command may carry.
std::string RegeditWords() {
  return std::string("in regedit, open ") + SectionKeyForUsers(manager_settings::kCoreSection) +
         ", delete the value " + manager_settings::kPathValue +
         " and create it again as a String Value (REG_SZ) holding that text";
}

}  // namespace

Hint StorePathHint(const std::string& words, const std::string& path) {
  // The library reads a stored text into its buffer: the text and its terminating zero that reg
  // stores must fit, so a text of the buffer's size or more is refused.
  if (path.size() >= static_cast<size_t>(manager_settings::kPathBufferSize)) {
    return {words + ": not as it is: it is " + std::to_string(path.size()) +
                " bytes long, and the library reads at most " +
                std::to_string(manager_settings::kPathBufferSize - 1) +
                " and the terminating zero; install the manager in a folder with a shorter path",
            ""};
  }
  if (QuotesSafely(path)) {
    return {words, RegAdd(manager_settings::kCoreSection, manager_settings::kPathValue, "REG_SZ",
                          QuotedArgument(path))};
  }
  return {words + ": " + RegeditWords() +
              ", as shown above (it holds characters that a command prompt reads as its own or "
              "in another code page, so no command is given)",
          ""};
}

namespace {

// The folders that a 32-bit and a 64-bit program each see behind the two variables that differ,
// through the variables that name each view whatever the program's own bits.
struct ViewVariable {
  const char* variable;
  const char* sixtyFourBit;
  const char* thirtyTwoBit;
};
constexpr ViewVariable kViewVariables[] = {
    {"%ProgramFiles%", "%ProgramW6432%", "%ProgramFiles(x86)%"},
    {"%CommonProgramFiles%", "%CommonProgramW6432%", "%CommonProgramFiles(x86)%"},
};

bool SameLetters(const std::string& text, size_t at, const char* word) {
  size_t length = std::strlen(word);
  if (text.size() - at < length) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    char a = text[at + i];
    char b = word[i];
    if ((a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) != (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b)) {
      return false;
    }
  }
  return true;
}

// `stored` with each view variable (case aside, as the system reads it) replaced by that view's
// own; `*found` when there was one.
std::string InView(const std::string& stored, bool sixtyFour, bool* found) {
  std::string text;
  for (size_t at = 0; at < stored.size();) {
    const ViewVariable* match = nullptr;
    for (const ViewVariable& view : kViewVariables) {
      if (SameLetters(stored, at, view.variable)) {
        match = &view;
      }
    }
    if (match == nullptr) {
      text += stored[at++];
      continue;
    }
    text += sixtyFour ? match->sixtyFourBit : match->thirtyTwoBit;
    at += std::strlen(match->variable);
    *found = true;
  }
  return text;
}

// Whether this process's environment has the variable ("%NAME%").
bool Defined(const char* variable) {
  std::optional<std::string> expanded = sys::ExpandedText(variable);
  return expanded && *expanded != variable;
}

bool FileThere(const std::string& path) {
  sys::ProgramFile::Kind kind = sys::ExamineProgram(path).kind;
  return kind != sys::ProgramFile::kMissing && kind != sys::ProgramFile::kFolder;
}

const char kExpandedWords[] = "store it again as REG_SZ, expanded";

}  // namespace

ExpandedPath ExpandPath(const std::string& stored) {
  std::optional<std::string> whole = sys::ExpandedText(stored);
  if (!whole) {
    // No text to show or store: what the system gives for it is not its expansion.
    std::string longest = std::to_string(sys::kLongestExpansion);
    return {"expanded: not at all: the system expands at most " + longest +
                " characters, and this text or its expansion is longer",
            {std::string(kExpandedWords) + ": not as it is: it is longer than the " + longest +
                 " characters the system expands, and the library reads at most " +
                 std::to_string(manager_settings::kPathBufferSize - 1) +
                 " and the terminating zero; install the manager in a folder with a shorter path",
             ""}};
  }
  std::string own = *whole;
  bool found = false;
  std::string sixtyFour = InView(stored, true, &found);
  std::string thirtyTwo = InView(stored, false, &found);
  bool bothViews = found && Defined("%ProgramW6432%") && Defined("%ProgramFiles(x86)%") &&
                   Defined("%CommonProgramW6432%") && Defined("%CommonProgramFiles(x86)%");
  if (bothViews) {
    sixtyFour = sys::ExpandedText(sixtyFour).value_or(own);
    thirtyTwo = sys::ExpandedText(thirtyTwo).value_or(own);
  }
  if (!bothViews || sixtyFour == thirtyTwo) {
    std::string shown = "expanded: " + QuotedShown(own);
    if (!sys::Available() || FileThere(own)) {
      return {shown, StorePathHint(kExpandedWords, own)};
    }
    return {shown + ", where no file exists",
            StorePathHint(std::string(kExpandedWords) + " (no file exists there: install the "
                                                        "manager there first)",
                          own)};
  }
  std::string shown = "expanded by 64-bit programs: " + QuotedShown(sixtyFour) +
                      ", by 32-bit programs: " + QuotedShown(thirtyTwo);
  bool sixtyFourThere = FileThere(sixtyFour);
  bool thirtyTwoThere = FileThere(thirtyTwo);
  if (sixtyFourThere != thirtyTwoThere) {
    return {shown,
            StorePathHint(std::string(kExpandedWords) + " as " + (sixtyFourThere ? "64" : "32") +
                              "-bit programs expand it, where the file exists",
                          sixtyFourThere ? sixtyFour : thirtyTwo)};
  }
  if (sixtyFourThere) {
    return {shown + ", and a file exists at both",
            {"store the one of the manager you mean as REG_SZ: " + RegeditWords() +
                 " (both files exist, so no command is given)",
             ""}};
  }
  return {shown + ", and no file exists at either", PathHint("install the manager, then ")};
}

std::string ForcedEndCommand(DWORD processId) { return EndCommand(processId) + " /F"; }

Hint EndHint(DWORD processId) { return {"end it", ForcedEndCommand(processId)}; }

Hint PermissionsHint() {
  return {"give your account full control of the key (regedit, Permissions)", ""};
}

}  // namespace blctl::doctor
