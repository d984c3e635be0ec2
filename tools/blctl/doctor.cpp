/*
 * Examines the set-up blctl depends on, from the loaded library through the registry settings to
 * the running manager, and reports each finding as ok, note or problem. RunDoctor passes one
 * Report through the checks in a fixed order, and the exit status depends only on how many
 * problems it counted. Later checks build on earlier ones: the path from the registry is examined
 * as a file, and only a path that proves to be a program is used, with the list of manager
 * windows, to look for processes without a window. Messages to the manager go out with a time
 * limit, so a hung manager delays the run but does not block it. Repairs are given as hint text
 * and are not carried out here.
 */
#include "doctor.h"

#include "library.h"
#include "output.h"
#include "results.h"
#include "stored_settings.h"
#include "system.h"
#include <manager_processes.h>
#include "watch.h"

#include <blapi.h>
#include <manager/manager_settings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace blctl {
namespace {

// How long a manager window may take to answer one message before it counts as not answering.
constexpr DWORD kProbeMilliseconds = 3000;
// The message that asks a window procedure nothing (winuser.h's WM_NULL; the native build's
// stand-in does not define it).
constexpr UINT kNullMessage = 0x0000;
// CheckPath compares the stored byte count with this using >=, so a value of exactly this many
// bytes is already reported as too long.
constexpr int kTooLongPathBytes = manager_settings::kPathBufferSize;

// Pads to eight digits, so 1 becomes 0x00000001. A 32-bit value takes ten characters and the
// terminator, which fits the 16 bytes. The cast makes the argument match %lX whatever type DWORD
// is on the build.
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Only builds the text of the command for a hint. /F ends the process by force, so it gets no
// chance to close down in its own way.
std::string EndCommand(DWORD processId) {
  return "taskkill /PID " + std::to_string(processId) + " /F";
}

// An empty program name leaves out the parentheses: 42 with "a.exe" gives "process 42 (a.exe)",
// and 42 alone gives "process 42".
std::string ProcessText(DWORD processId, const std::string& program) {
  return "process " + std::to_string(processId) + (program.empty() ? "" : " (" + program + ")");
}

// The reg.exe command that stores a value, as the hint that repairs it.
std::string RegAdd(const char* section, const char* name, const char* type,
                   const std::string& data) {
  // The key and the value name are quoted because either may hold spaces. The final /f makes
  // reg.exe overwrite an existing value without asking, which a repair needs since the faulty
  // value is usually still there.
  return "reg add " + Quoted(SectionKeyForUsers(section)) + " /v " + Quoted(name) + " /t " + type +
         " /d " + Quoted(data) + " /f";
}

// The path in this command is a placeholder for the user to replace. Callers put their own words
// in front of the hint, so it starts in lower case and reads on from "or" and "then".
std::string PathHint() {
  return "store the manager's program path: " + RegAdd(manager_settings::kCoreSection,
                                                       manager_settings::kPathValue, "REG_SZ",
                                                       "C:\\full\\path\\to\\manager.exe");
}

// The checks made so far; each is printed as it is made, unless one JSON object is wanted.
class Report {
 public:
  // Ok and Note leave problems_ alone, so a note, such as a check this build cannot make, does not
  // change the exit status.
  void Ok(const char* check, const std::string& message) { Add(check, "ok", message, ""); }
  void Note(const char* check, const std::string& message) { Add(check, "note", message, ""); }
  void Problem(const char* check, const std::string& message, const std::string& hint) {
    Add(check, "problem", message, hint);
    ++problems_;
  }

  // Call it once, after the last check. With JSON wanted, this is where the collected checks are
  // printed; in text mode the lines are already out and only the exit status is left to decide.
  int Finish() {
    if (out::JsonWanted()) {
      Json object = Json::object();
      object["call"] = "doctor";
      object["problems"] = problems_;
      object["checks"] = checks_;
      out::Object(object);
    }
    return problems_ == 0 ? kExitOk : kExitProblem;
  }

 private:
  // Sends one finding either to the JSON array or straight to the output. An empty hint means
  // there is none.
  void Add(const char* check, const char* result, const std::string& message,
           const std::string& hint) {
    if (out::JsonWanted()) {
      Json entry = Json::object();
      entry["check"] = check;
      entry["result"] = result;
      entry["message"] = out::Utf8(message);
      // The key is present in every entry, with null for no hint, so a reader of the JSON need not
      // test whether it exists.
      entry["hint"] = hint.empty() ? Json(nullptr) : Json(out::Utf8(hint));
      checks_.push_back(entry);
      return;
    }
    char label[16];
    // Pads the result to eight columns: "ok" gets six spaces and "problem" one, so the check names
    // line up. The hint line below is indented by the same eight; change both together.
    std::snprintf(label, sizeof label, "%-8s", result);
    out::Line(std::string(label) + check + ": " + message);
    if (!hint.empty()) {
      out::Line("        hint: " + hint);
    }
  }

  // Filled only when JSON is wanted; in text mode it stays empty.
  Json checks_ = Json::array();
  int problems_ = 0;
};

// Asks the library for its interface version and combines the answer with what the system knows of
// the loaded file, all in a single finding.
void CheckLibrary(Report& report) {
  DWORD version = 0;
  Calling("BlGetApiVersion");
  DWORD code = Blapi().GetApiVersion(&version);
  Calling("blctl doctor");
  std::string interfaceText =
      code == BL_OK ? "interface version " + Hex(version) : "no interface version";
  // The version counts only when the call succeeded, and it must be equal: a newer interface is
  // reported as incompatible just as an older one is.
  bool compatible = code == BL_OK && version == BL_API_VERSION;
  // The pointer size of blctl itself, 4 bytes giving "32-bit" and 8 giving "64-bit". A DLL loaded
  // into the process has the same width.
  std::string bits = std::to_string(sizeof(void*) * 8) + "-bit";
  sys::LoadedLibrary library = sys::LoadedBlapi();
  std::string message;
  if (!sys::Available()) {
    message = "linked into blctl on this build (its file is not available on this build), " + bits +
              ", " + interfaceText;
  } else if (!library.found || library.path.empty()) {
    message = "BLAPI.dll is not among the loaded modules, " + interfaceText;
  } else {
    message =
        library.path + ", " + bits + ", file version " +
        (library.fileVersion.empty() ? "unknown (no version resource)" : library.fileVersion) +
        ", " + interfaceText;
  }
  // Compatibility is tested first, so a wrong interface version is a problem even on a build where
  // the library's file cannot be examined.
  if (!compatible) {
    report.Problem("library", message + "; blctl was built for " + Hex(BL_API_VERSION),
                   "use the BLAPI.dll that came with this blctl, beside it in the same folder");
  } else if (!sys::Available()) {
    report.Note("library", message);
  } else {
    report.Ok("library", message);
  }
}

// Asks for full access because the library does: a key that opens for reading only would pass a
// weaker test and still fail in use. A missing key is just a note, since its values then read as
// their defaults.
void CheckSettingsKey(Report& report, const char* section) {
  std::string key = SectionKeyForUsers(section);
  LONG status = TryOpenSection(section, KEY_ALL_ACCESS);
  if (status == ERROR_SUCCESS) {
    report.Ok("settings key", key + " opens with full access, as the library opens it");
  } else if (status == ERROR_FILE_NOT_FOUND) {
    report.Note("settings key", key + " does not exist: every value in it reads as its default");
  } else {
    report.Problem("settings key",
                   key + " cannot be opened with full access (system error " +
                       std::to_string(status) + "): the library cannot read or write it",
                   "give your account full control of the key (regedit, Permissions)");
  }
}

// The path check; returns the path when it is a text the library would use, else "".
std::string CheckPath(Report& report) {
  std::string where = std::string("value ") + manager_settings::kPathValue + " in " +
                      SectionKeyForUsers(manager_settings::kCoreSection);
  RawValue value = ReadRawValue(manager_settings::kCoreSection, manager_settings::kPathValue);
  // A missing value is told apart from other errors because the repairs differ: one needs a path
  // stored, the other needs permissions on the key.
  if (value.status == ERROR_FILE_NOT_FOUND) {
    report.Problem("path", "none set (no " + where + "): a start has no program to launch",
                   PathHint());
    return "";
  }
  if (value.status != ERROR_SUCCESS) {
    report.Problem(
        "path", "cannot be read (system error " + std::to_string(value.status) + ", " + where + ")",
        "give your account full control of the key (regedit, Permissions)");
    return "";
  }
  if (value.type != REG_SZ) {
    // For REG_EXPAND_SZ the hint carries over the stored text, which the user completes by writing
    // out its variables. Other types get the general hint with the placeholder path.
    std::string fix = value.type == REG_EXPAND_SZ
                          ? "store it again as REG_SZ, with any %VARIABLE% written out: " +
                                RegAdd(manager_settings::kCoreSection, manager_settings::kPathValue,
                                       "REG_SZ", value.Text())
                          : PathHint();
    report.Problem("path",
                   "stored as " + TypeName(value.type) +
                       ": the library reads a REG_SZ text only (" + where + ")",
                   fix);
    return "";
  }
  // Measures the raw stored bytes, before Text() turns them into a string. The cast keeps the
  // comparison between unsigned values.
  if (value.data.size() >= static_cast<size_t>(kTooLongPathBytes)) {
    report.Problem("path",
                   std::to_string(value.data.size()) + " bytes stored: at most " +
                       std::to_string(kTooLongPathBytes - 1) + " and the terminating zero fit (" +
                       where + ")",
                   "install the manager in a folder with a shorter path, then " + PathHint());
    return "";
  }
  std::string path = value.Text();
  if (path.empty()) {
    report.Problem("path", "the stored text is empty (" + where + ")", PathHint());
    return "";
  }
  report.Ok("path", Quoted(path) + " (" + where + ")");
  return path;
}

// Whether the path names a Windows program.
bool CheckProgram(Report& report, const std::string& path) {
  // False here means "not known to be a program", which makes RunDoctor skip the search for
  // windowless processes.
  if (!sys::Available()) {
    report.Note("program", "examining " + Quoted(path) + " is not available on this build");
    return false;
  }
  sys::ProgramFile file = sys::ExamineProgram(path);
  switch (file.kind) {
    case sys::ProgramFile::kProgram:
      report.Ok("program",
                Quoted(path) + " is a " + std::to_string(file.bits) + "-bit Windows program");
      return true;
    case sys::ProgramFile::kMissing:
      report.Problem(
          "program",
          Quoted(path) + " does not exist (system error " + std::to_string(file.error) + ")",
          "install the manager there, or " + PathHint());
      return false;
    case sys::ProgramFile::kFolder:
      report.Problem("program", Quoted(path) + " is a folder, not a program",
                     "name the program itself, not its folder: " + PathHint());
      return false;
    case sys::ProgramFile::kNotProgram:
      report.Problem("program", Quoted(path) + " is no Windows program",
                     "name the manager's .exe file: " + PathHint());
      return false;
    // The one kind that leaves the switch without returning; the report below covers it, with the
    // system error as the only clue.
    case sys::ProgramFile::kUnknown:
      break;
  }
  report.Problem(
      "program",
      Quoted(path) + " cannot be examined (system error " + std::to_string(file.error) + ")",
      "check that your account may read the file");
  return false;
}

// A bounded query the manager did not answer in time: it hangs on it.
void ReportUnanswered(Report& report, const char* check, const std::string& process,
                      const char* query, DWORD processId) {
  // Whole seconds by integer division: 3000 gives 3. A limit of 3500 would also print 3, so keep
  // the constant a multiple of 1000.
  report.Problem(check,
                 process + " did not answer the " + query + " query within " +
                     std::to_string(kProbeMilliseconds / 1000) + " s",
                 "end it: " + EndCommand(processId));
}

// The status and sync-status queries, bounded, to a manager that answered the probe.
void CheckAnsweringManager(Report& report, const manager_processes::ManagerWindow& window) {
  // The program name is left out, as the "answers" line just before has given it for the same
  // process.
  std::string process = "process " + std::to_string(window.processId);
  sys::SendResult status =
      sys::BoundedSend(window.window, MANAGER_API_MESSAGE, CMD_STATUS, 0, kProbeMilliseconds);
  // The reply is looked at only after answered, because a send that timed out has no reply to
  // judge.
  if (!status.answered) {
    ReportUnanswered(report, "status", process, "status", window.processId);
  } else if (status.reply != MANAGER_ACK) {
    report.Problem(
        "status",
        process + " replied " + Hex(status.reply) + " to the status query, not " + Hex(MANAGER_ACK),
        "restart the manager: blctl app restart");
  } else {
    report.Ok("status", process + " acknowledges the status query");
  }
  // Sent whatever the status query gave, so a manager that fails both queries gets two findings
  // and can take up to 3 s for each.
  sys::SendResult sync =
      sys::BoundedSend(window.window, MANAGER_API_MESSAGE, CMD_SYNC_STATUS, 0, kProbeMilliseconds);
  if (!sync.answered) {
    ReportUnanswered(report, "sync status", process, "sync-status", window.processId);
  } else {
    report.Ok("sync status", process + (sync.reply != 0 ? " is syncing" : " is idle"));
  }
}

// Lists the manager's windows, then probes them one by one. The list is returned even when some do
// not answer, because CheckWindowlessProcesses needs to know which processes have a window. An
// empty list can also mean that this build cannot look.
std::vector<manager_processes::ManagerWindow> CheckWindows(Report& report) {
  if (!sys::Available()) {
    report.Note("manager windows", "looking for them is not available on this build");
    return {};
  }
  std::vector<manager_processes::ManagerWindow> windows = manager_processes::ManagerWindows();
  if (windows.empty()) {
    report.Note("manager windows", "none: the manager is not running");
    return windows;
  }
  std::string list;
  for (const manager_processes::ManagerWindow& window : windows) {
    list += (list.empty() ? "" : ", ") + ProcessText(window.processId, window.program);
  }
  if (windows.size() == 1) {
    report.Ok("manager windows", "one, of " + list);
  } else {
    std::string hint = "end all but one:";
    // Starts at 1, so the first window listed is the one kept. Processes 10, 20 and 30 give "end
    // all but one: taskkill /PID 20 /F; taskkill /PID 30 /F".
    for (size_t i = 1; i < windows.size(); ++i) {
      hint += (i > 1 ? ";" : "") + std::string(" ") + EndCommand(windows[i].processId);
    }
    report.Problem("manager windows",
                   std::to_string(windows.size()) + " of " + list +
                       ": two starts at once can launch two managers, and each call reaches "
                       "only one of them",
                   hint);
  }
  for (const manager_processes::ManagerWindow& window : windows) {
    // The null message asks nothing of the manager: only whether its window procedure runs at all.
    sys::SendResult probe = sys::BoundedSend(window.window, kNullMessage, 0, 0, kProbeMilliseconds);
    std::string process = ProcessText(window.processId, window.program);
    if (!probe.answered) {
      report.Problem("answers",
                     process + " does not answer within " +
                         std::to_string(kProbeMilliseconds / 1000) +
                         " s: it hangs, and every call that sends to it waits with it",
                     "end it: " + EndCommand(window.processId));
      // A window that failed the probe is not sent the two queries, which would each wait out the
      // limit again. The other windows are still checked.
      continue;
    }
    report.Ok("answers", process + " answers");
    CheckAnsweringManager(report, window);
  }
  return windows;
}

// Expects a path that CheckProgram accepted and the window list of the same run; the list is what
// separates a manager with a window from a copy left without one.
void CheckWindowlessProcesses(Report& report, const std::string& path,
                              const std::vector<manager_processes::ManagerWindow>& windows) {
  std::vector<std::string> found;
  std::string hint;
  for (const manager_processes::ProgramProcess& process :
       manager_processes::CopiesWithoutWindow(path, windows)) {
    found.push_back("process " + std::to_string(process.processId));
    // The words come once and the commands follow: processes 10 and 20 give "end it: taskkill /PID
    // 10 /F; taskkill /PID 20 /F".
    hint += (hint.empty() ? "end it: " : "; ") + EndCommand(process.processId);
  }
  if (found.empty()) {
    report.Ok("windowless processes", "no process of " + Quoted(path) + " runs without a window");
    return;
  }
  std::string list;
  for (const std::string& process : found) {
    list += (list.empty() ? "" : ", ") + process;
  }
  report.Problem("windowless processes",
                 list + " of " + Quoted(path) +
                     " without a manager window (a start that timed out leaves it running)",
                 hint);
}

// Checks one stored flag, from missing to unreadable, wrong type, wrong size and wrong number, and
// stops at the first that applies. The type indexes the listener table unchecked, so it must be
// from 0 to kListenerCount - 1.
void CheckListener(Report& report, int type) {
  const manager_settings::ListenerName& listener = manager_settings::kListenerNames[type];
  const char* section = manager_settings::kListenerSection;
  std::string name = std::string("listener ") + listener.valueName;
  std::string where =
      std::string("value ") + listener.valueName + " in " + SectionKeyForUsers(section);
  std::string defaultText = listener.defaultState == 1 ? "on" : "off";
  RawValue value = ReadRawValue(section, listener.valueName);
  // The repair command stores the listener's default state, not the state stored now; the hint's
  // words name both flags so that the user can pick the other.
  std::string repair =
      RegAdd(section, listener.valueName, "REG_DWORD", std::to_string(listener.defaultState));
  if (value.status == ERROR_FILE_NOT_FOUND) {
    report.Note(name.c_str(), "not stored: the default applies (" + defaultText + ")");
    return;
  }
  if (value.status != ERROR_SUCCESS) {
    report.Problem(name.c_str(),
                   "cannot be read (system error " + std::to_string(value.status) + ", " + where +
                       "): the default applies (" + defaultText + ")",
                   "give your account full control of the key (regedit, Permissions)");
    return;
  }
  if (value.type == REG_SZ) {
    report.Problem(name.c_str(),
                   "stored as REG_SZ text \"" + value.Text() +
                       "\", not as a REG_DWORD: the library reads the text's decimal number, "
                       "and an offline switch never overwrites it (" +
                       where + ")",
                   "store a flag, 0 off or 1 on: " + repair);
    return;
  }
  // The size is tested as well as the type, since the registry does not hold a REG_DWORD to four
  // bytes. The copy below relies on exactly four being there.
  if (value.type != REG_DWORD || value.data.size() != 4) {
    report.Problem(name.c_str(),
                   "stored as " + TypeName(value.type) + " of " +
                       std::to_string(value.data.size()) +
                       " bytes, not as a 4-byte REG_DWORD: an offline switch never overwrites "
                       "it (" +
                       where + ")",
                   "store a flag, 0 off or 1 on: " + repair);
    return;
  }
  DWORD flag = 0;
  std::memcpy(&flag, value.data.data(), sizeof flag);
  // DWORD is unsigned, so this one comparison catches every number other than 0 and 1.
  if (flag > 1) {
    report.Problem(name.c_str(),
                   "stored flag " + std::to_string(flag) + " is neither 0 nor 1 (" + where + ")",
                   "store a flag, 0 off or 1 on: " + repair);
    return;
  }
  report.Ok(name.c_str(), std::string(flag == 1 ? "on" : "off") + " (stored)");
}

}  // namespace

// The order matters where results are passed on: the path comes before the program, and both the
// program and the windows come before the windowless processes. The remaining checks run whatever
// the earlier ones found.
int RunDoctor() {
  Report report;
  CheckLibrary(report);
  CheckSettingsKey(report, manager_settings::kCoreSection);
  CheckSettingsKey(report, manager_settings::kListenerSection);
  std::string path = CheckPath(report);
  // With no usable path the program check is skipped, so the path's problem is not reported a
  // second time as a missing file.
  bool program = !path.empty() && CheckProgram(report, path);
  std::vector<manager_processes::ManagerWindow> windows = CheckWindows(report);
  if (program) {
    CheckWindowlessProcesses(report, path, windows);
  }
  for (int type = 0; type < manager_settings::kListenerCount; ++type) {
    CheckListener(report, type);
  }
  return report.Finish();
}

}  // namespace blctl
