#include "outcome.h"

#include "results.h"
#include "stored_settings.h"
#include "system.h"

#include "words.h"

#include <manager_settings.h>
#include <manager_waits.h>
#include <system_error_text.h>

namespace blctl {
namespace {

// What stands for a system message's inserts (%1 and the like) after a failure with `code`:
// the program's path when the call was about it (the launch of BlSetAppStatus, whose failure
// carries CreateProcessA's error), else words.
std::string InsertFor(DWORD code) {
  std::string program = code == BL_ERR_LAUNCH_FAILED ? ConfiguredProgram() : std::string();
  return program.empty() ? "the program" : program;
}

// The system's text for `error` as blctl shows it, in a line and in JSON alike: in the ANSI code
// page, as the system gives it (tools/shared's SystemWords) and the path is stored, for a line of
// text; JSON converts it.
std::string ReadableSystemMessage(DWORD code, DWORD error) {
  return ReadableSystemText(tool_shared::SystemWords(error), InsertFor(code));
}

// The sentences of a wait that ran out, with the seconds the library waits.
const std::string kExitWaitSentence = "the manager's window did not go within about " +
                                      std::to_string(manager_waits::kExitSeconds) + " s";
const std::string kStartWaitSentence = "the manager's window did not appear within about " +
                                       std::to_string(manager_waits::kStartSeconds) + " s";

// blctl's own sentence for the errors whose system text does not help here, or null.
const char* OwnSentence(DWORD code, DWORD error) {
  switch (error) {
    case ERROR_MORE_DATA:
      return code == BL_ERR_NO_PATH ? "the stored path is 512 bytes or longer (at most 511 fit)"
                                    : "a stored value is longer than its buffer";
    case ERROR_UNSUPPORTED_TYPE:
      return code == BL_ERR_SETTING_WRITE
                 ? "the stored listener flag is no REG_DWORD number, so it is never overwritten"
                 : "the stored path is no REG_SZ text";
    case ERROR_TIMEOUT:
      return code == BL_ERR_STOP_FAILED ? kExitWaitSentence.c_str() : kStartWaitSentence.c_str();
    case ERROR_REQUEST_REFUSED:
      return "the manager did not acknowledge the quit";
    default:
      return nullptr;
  }
}

// The system message as JSON carries it: blctl's own sentence, or the system's text as it gave
// it (line end included), or null when there is no system reason.
Json SystemMessageJson(DWORD code, DWORD error) {
  if (error == 0) {
    return nullptr;
  }
  if (const char* own = OwnSentence(code, error)) {
    return own;
  }
  std::string text = ReadableSystemMessage(code, error);
  return text.empty() ? Json("the system has no text for this error") : Json(out::Utf8(text));
}

// The program path as the library read it for a start: text, type and where it lives.
struct PathReport {
  std::string line;  // for text
  Json json;
};

PathReport ReportPath() {
  std::string where = std::string("value ") + manager_settings::kPathValue + " in " +
                      SectionKeyForUsers(manager_settings::kCoreSection);
  RawValue value = ReadRawValue(manager_settings::kCoreSection, manager_settings::kPathValue);
  Json json = Json::object();
  json["key"] = out::Utf8(SectionKeyForUsers(manager_settings::kCoreSection));
  json["value"] = manager_settings::kPathValue;
  if (value.status == ERROR_FILE_NOT_FOUND) {
    json["set"] = false;
    json["type"] = nullptr;
    json["text"] = nullptr;
    return {"path: none set (no " + where + ")", json};
  }
  json["set"] = value.status == ERROR_SUCCESS || value.status == ERROR_MORE_DATA;
  if (value.status != ERROR_SUCCESS) {
    json["type"] = nullptr;
    json["text"] = nullptr;
    return {"path: could not be read " +
                tool_shared::SystemErrorNote(static_cast<DWORD>(value.status), where),
            json};
  }
  json["type"] = TypeName(value.type);
  if (value.type != REG_SZ) {
    json["text"] = nullptr;
    return {"path: stored as " + TypeName(value.type) + ", not as REG_SZ text (" + where + ")",
            json};
  }
  std::string text = value.Text();
  json["text"] = out::Utf8(text);
  return {"path: " + QuotedShown(text) + " (" + where + ")", json};
}

bool PathApplies(DWORD code) { return code == BL_ERR_NO_PATH || code == BL_ERR_LAUNCH_FAILED; }

}  // namespace

std::string ReadableSystemText(std::string text, const std::string& insert) {
  std::string filled;
  for (size_t i = 0; i < text.size(); ++i) {
    bool isInsert =
        text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
    if (!isInsert) {
      filled += text[i];
      continue;
    }
    // %1 to %99, and a printf format after it between exclamation marks (%1!s!).
    i += 1;
    if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      ++i;
    }
    if (i + 1 < text.size() && text[i + 1] == '!') {
      size_t close = text.find('!', i + 2);
      i = close == std::string::npos ? i : close;
    }
    filled += insert;
  }
  while (!filled.empty() && (filled.back() == '\n' || filled.back() == '\r' ||
                             filled.back() == ' ' || filled.back() == '\t')) {
    filled.pop_back();
  }
  return filled;
}

DWORD SystemReasonFor(DWORD code) {
  DWORD error = sys::LastError();  // first, before any other call can change it
  switch (code) {
    case BL_ERR_NO_PATH:
    case BL_ERR_SETTING_WRITE:
    case BL_ERR_LAUNCH_FAILED:
    case BL_ERR_STOP_FAILED:
    case BL_ERR_NULL_ARG:
    case BL_ERR_BAD_CONN_TYPE:
    case BL_ERR_BAD_CONN_STATE:
    case BL_ERR_BAD_APP_ACTION:
      return error;
    default:
      return 0;  // BL_OK, BL_ERR_NOT_RUNNING, BL_ERR_NOT_CONFIRMED: the library promises none
  }
}

std::string CauseText(DWORD code, DWORD systemError) {
  if (const char* own = OwnSentence(code, systemError)) {
    return own;
  }
  std::string text = ReadableSystemMessage(code, systemError);
  return text.empty() ? "the system has no text for this error" : text;
}

Json ManagerJson(const manager_processes::ManagerWindow& manager) {
  if (manager.window == nullptr) {
    return nullptr;
  }
  Json object = Json::object();
  object["pid"] = manager.processId;
  object["program"] = manager.program.empty() ? Json(nullptr) : Json(out::Utf8(manager.program));
  return object;
}

std::string ManagerText(const manager_processes::ManagerWindow& manager) {
  return PidText(manager.processId) +
         (manager.program.empty() ? "" : ", " + Shown(manager.program));
}

void Print(const Outcome& outcome) {
  bool known = !outcome.managerValue && IsResultCode(outcome.code);
  const char* name = known ? BlResultName(outcome.code) : "MANAGER_VALUE";
  std::string sentence = !outcome.sentence.empty() ? outcome.sentence
                         : known                   ? ResultSentence(outcome.code)
                                                   : "the manager replied with a value of its own";
  bool pathApplies = outcome.withPath && known && PathApplies(outcome.code);
  PathReport path;
  if (pathApplies) {
    path = ReportPath();
  }
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["call"] = outcome.call;
    for (const auto& field : outcome.fields.items()) {
      object[field.key()] = field.value();
    }
    if (outcome.aboutManager) {
      object["manager"] = ManagerJson(outcome.manager);
    }
    object["code"] = outcome.code;
    object["name"] = name;
    object["message"] = out::Utf8(sentence);
    object["system_error"] = outcome.systemError != 0 ? Json(outcome.systemError) : Json(nullptr);
    object["system_message"] = SystemMessageJson(outcome.code, outcome.systemError);
    if (outcome.explains) {
      object["explanation"] =
          outcome.explanation.empty() ? Json(nullptr) : Json(out::Utf8(outcome.explanation));
      object["hint"] = outcome.hint.empty() ? Json(nullptr) : Json(out::Utf8(outcome.hint));
    }
    if (outcome.withPath) {
      object["path"] = pathApplies ? path.json : Json(nullptr);
    }
    out::Object(object);
    return;
  }
  std::string line =
      std::string(outcome.call) + ": " + name + " (" + Hex(outcome.code) + "): " + sentence;
  if (outcome.aboutManager && outcome.manager.window != nullptr && !outcome.sentenceNamesManager) {
    line += " (" + ManagerText(outcome.manager) + ")";
  }
  if (!outcome.shown.empty()) {
    line += "; " + outcome.shown;
  }
  out::Line(line);
  std::string number =
      outcome.systemError != 0 ? " " + tool_shared::SystemErrorNote(outcome.systemError) : "";
  if (!outcome.explanation.empty()) {
    out::Line("cause: " + outcome.explanation + number);
  } else if (outcome.systemError != 0) {
    // The system's text, with the program's path in it: outside text, shown as such.
    out::Line("cause: " + Shown(CauseText(outcome.code, outcome.systemError)) + number);
  }
  if (!outcome.hint.empty()) {
    out::Line("hint: " + outcome.hint);
  }
  if (pathApplies) {
    out::Line(path.line);
  }
}

}  // namespace blctl
