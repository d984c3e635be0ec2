#include "doctor_command.h"

#include "calls.h"
#include "commands.h"
#include "doctor_hints.h"
#include "library.h"
#include "output.h"
#include "results.h"
#include "stored_settings.h"
#include "system.h"
#include "time_limit.h"
#include "words.h"

#include <blapi.h>
#include <manager_settings.h>
#include <manager_processes.h>
#include <system_error_text.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace blctl {
namespace {

// How long a manager window may take to answer one message before it counts as not answering.
constexpr DWORD kProbeMilliseconds = 3000;
constexpr int kTooLongPathBytes = manager_settings::kPathBufferSize;
// ERROR_INVALID_NAME and ERROR_BAD_PATHNAME, by number: the native build's <windows.h> has
// neither. Both say the name cannot be a file's, not that the file is missing.
constexpr DWORD kInvalidNameError = 123;
constexpr DWORD kBadPathNameError = 161;

using doctor::EndHint;
using doctor::ForcedEndCommand;
using doctor::Hint;
using doctor::Hints;
using doctor::PathHint;
using doctor::PermissionsHint;
using doctor::RegAdd;
using doctor::Report;

std::string ProcessText(DWORD processId, const std::string& program) {
  return "process " + std::to_string(processId) +
         (program.empty() ? "" : " (" + Shown(program) + ")");
}

void CheckLibrary(Report& report) {
  DWORD version = 0;
  Calling("BlGetApiVersion");
  DWORD code = Blapi().GetApiVersion(&version);
  Calling("blctl doctor");
  std::string interfaceText =
      code == BL_OK ? "interface version " + Hex(version) : "no interface version";
  bool compatible = code == BL_OK && version == BL_API_VERSION;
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
        Shown(library.path) + ", " + bits + ", file version " +
        (library.fileVersion.empty() ? "unknown (no version resource)" : library.fileVersion) +
        ", " + interfaceText;
  }
  if (!compatible) {
    report.Problem(
        "library", message + "; blctl was built for " + Hex(BL_API_VERSION),
        Hint{"use the BLAPI.dll that came with this blctl, beside it in the same folder", ""});
  } else if (!sys::Available()) {
    report.Note("library", message);
  } else {
    report.Ok("library", message);
  }
}

void CheckSettingsKey(Report& report, const char* section) {
  std::string key = SectionKeyForUsers(section);
  LONG status = TryOpenSection(section, KEY_ALL_ACCESS);
  if (status == ERROR_SUCCESS) {
    report.Ok("settings key", key + " opens with full access, as the library opens it");
  } else if (status == ERROR_FILE_NOT_FOUND) {
    report.Note("settings key", key + " does not exist: every value in it reads as its default");
  } else {
    report.Problem("settings key",
                   key + " cannot be opened with full access " +
                       tool_shared::SystemErrorNote(static_cast<DWORD>(status)) +
                       ": the library cannot read or write it",
                   PermissionsHint());
  }
}

// The path check; returns the path when it is a text the library would use, else "".
std::string CheckPath(Report& report) {
  std::string where = std::string("value ") + manager_settings::kPathValue + " in " +
                      SectionKeyForUsers(manager_settings::kCoreSection);
  RawValue value = ReadRawValue(manager_settings::kCoreSection, manager_settings::kPathValue);
  if (value.status == ERROR_FILE_NOT_FOUND) {
    report.Problem("path", "none set (no " + where + "): a start has no program to launch",
                   PathHint());
    return "";
  }
  if (value.status != ERROR_SUCCESS) {
    report.Problem(
        "path",
        "cannot be read " + tool_shared::SystemErrorNote(static_cast<DWORD>(value.status), where),
        PermissionsHint());
    return "";
  }
  if (value.type == REG_EXPAND_SZ) {
    // The library reads the stored text as it stands and expands nothing: the repair stores the
    // text expanded, as the manager's program would be found.
    doctor::ExpandedPath expanded = doctor::ExpandPath(value.Text());
    report.Problem("path",
                   "stored as REG_EXPAND_SZ " + QuotedShown(value.Text()) + " (" + expanded.shown +
                       "): the library reads a REG_SZ text only, as it stands (" + where + ")",
                   expanded.hint);
    return "";
  }
  if (value.type != REG_SZ) {
    report.Problem("path",
                   "stored as " + TypeName(value.type) +
                       ": the library reads a REG_SZ text only (" + where + ")",
                   PathHint());
    return "";
  }
  // The library's read takes as many bytes as its buffer holds (a text that fills it without its
  // zero is ended for it), so only more than that is refused.
  if (value.bytes.size() > static_cast<size_t>(kTooLongPathBytes)) {
    report.Problem("path",
                   std::to_string(value.bytes.size()) + " bytes stored: at most " +
                       std::to_string(kTooLongPathBytes - 1) + " and the terminating zero fit (" +
                       where + ")",
                   PathHint("install the manager in a folder with a shorter path, then "));
    return "";
  }
  std::string path = value.Text();
  if (path.empty()) {
    report.Problem("path", "the stored text is empty (" + where + ")", PathHint());
    return "";
  }
  report.Ok("path", QuotedShown(path) + " (" + where + ")");
  return path;
}

// Whether the path names a Windows program.
bool CheckProgram(Report& report, const std::string& path) {
  if (!sys::Available()) {
    report.Note("program", "examining " + QuotedShown(path) + " is not available on this build");
    return false;
  }
  sys::ProgramFile file = sys::ExamineProgram(path);
  switch (file.kind) {
    case sys::ProgramFile::kProgram:
      report.Ok("program",
                QuotedShown(path) + " is a " + std::to_string(file.bits) + "-bit Windows program");
      return true;
    case sys::ProgramFile::kMissing:
      if (file.error == kInvalidNameError || file.error == kBadPathNameError) {
        report.Problem("program",
                       QuotedShown(path) + ": the name is not valid " +
                           tool_shared::SystemErrorNote(file.error),
                       PathHint("name the program by its full path: "));
        return false;
      }
      report.Problem(
          "program",
          QuotedShown(path) + " does not exist " + tool_shared::SystemErrorNote(file.error),
          PathHint("install the manager there, or "));
      return false;
    case sys::ProgramFile::kFolder:
      report.Problem("program", QuotedShown(path) + " is a folder, not a program",
                     PathHint("name the program itself, not its folder: "));
      return false;
    case sys::ProgramFile::kNotProgram:
      report.Problem("program", QuotedShown(path) + " is no Windows program",
                     PathHint("name the manager's .exe file: "));
      return false;
    case sys::ProgramFile::kUnknown:
      break;
  }
  report.Problem(
      "program",
      QuotedShown(path) + " cannot be examined " + tool_shared::SystemErrorNote(file.error),
      Hint{"check that your account may read the file", ""});
  return false;
}

// How long an unanswered send waited, as measured: the whole limit, or less where the system
// already counted the window as hung and the send gave up at once (SMTO_ABORTIFHUNG).
std::string WaitedText(const sys::SendResult& send) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(send.milliseconds) / 1000.0);
  if (send.milliseconds + 100 < kProbeMilliseconds) {
    return std::string("the send gave up after ") + seconds +
           " s, as it does at once on a window that the system counts as hung (the limit is " +
           std::to_string(kProbeMilliseconds / 1000) + " s)";
  }
  return std::string("the send waited ") + seconds + " s, the limit";
}

// A bounded query the manager did not answer in time: it hangs on it.
void ReportUnanswered(Report& report, const char* check, const std::string& process,
                      const char* query, const sys::SendResult& send, DWORD processId) {
  report.Problem(check, process + " did not answer the " + query + " query: " + WaitedText(send),
                 EndHint(processId));
}

// The status and sync-status queries, bounded, to a manager that answered the probe.
void CheckAnsweringManager(Report& report, const manager_processes::ManagerWindow& window) {
  std::string process = "process " + std::to_string(window.processId);
  sys::SendResult status =
      sys::BoundedSend(window.window, MANAGER_API_MESSAGE, CMD_STATUS, 0, kProbeMilliseconds);
  if (!status.answered) {
    ReportUnanswered(report, "status", process, "status", status, window.processId);
  } else if (status.reply != MANAGER_ACK) {
    report.Problem(
        "status",
        process + " replied " + Hex(status.reply) + " to the status query, not " + Hex(MANAGER_ACK),
        Hint{"restart the manager", "blctl app restart"});
  } else {
    report.Ok("status", process + " acknowledges the status query");
  }
  sys::SendResult sync =
      sys::BoundedSend(window.window, MANAGER_API_MESSAGE, CMD_SYNC_STATUS, 0, kProbeMilliseconds);
  if (!sync.answered) {
    ReportUnanswered(report, "sync status", process, "sync-status", sync, window.processId);
  } else {
    report.Ok("sync status", process + (sync.reply != 0 ? " is syncing" : " is idle"));
  }
}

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
    Hints hint;
    for (size_t i = 1; i < windows.size(); ++i) {
      hint.push_back(
          {i == 1 ? "end all but one" : "and this one", ForcedEndCommand(windows[i].processId)});
    }
    report.Problem("manager windows",
                   std::to_string(windows.size()) + " of " + list +
                       ": two starts at once can launch two managers, and each call reaches "
                       "only one of them",
                   hint);
  }
  for (const manager_processes::ManagerWindow& window : windows) {
    // The null message asks nothing of the manager: only whether its window procedure runs at all.
    sys::SendResult probe = sys::BoundedSend(window.window, WM_NULL, 0, 0, kProbeMilliseconds);
    std::string process = ProcessText(window.processId, window.program);
    if (!probe.answered) {
      report.Problem("answers",
                     process + " does not answer: " + WaitedText(probe) +
                         "; it hangs, and every call that sends to it waits with it",
                     EndHint(window.processId));
      continue;
    }
    report.Ok("answers", process + " answers");
    CheckAnsweringManager(report, window);
  }
  return windows;
}

void CheckWindowlessProcesses(Report& report, const std::string& path,
                              const std::vector<manager_processes::ManagerWindow>& windows) {
  std::vector<std::string> found;
  Hints hint;
  for (const manager_processes::ProgramProcess& process :
       manager_processes::CopiesWithoutWindow(path, windows)) {
    found.push_back("process " + std::to_string(process.processId));
    hint.push_back(EndHint(process.processId));
  }
  if (found.empty()) {
    report.Ok("windowless processes",
              "no process of " + QuotedShown(path) + " runs without a window");
    return;
  }
  std::string list;
  for (const std::string& process : found) {
    list += (list.empty() ? "" : ", ") + process;
  }
  report.Problem("windowless processes",
                 list + " of " + QuotedShown(path) + " runs without a manager window", hint);
}

// The flag as the library reads it (BlGetCommStatus: its own rules for a stored text, a value of
// another type and its fall-back to the default), so that a repair keeps what it reads now.
bool LibraryFlag(int type, DWORD* flag) {
  Calling("BlGetCommStatus");
  DWORD code = Blapi().GetCommStatus(static_cast<DWORD>(type), flag);
  Calling("blctl doctor");
  return code == BL_OK;
}

// The repair of a listener flag stored in a way the library cannot use: a REG_DWORD of the
// number the library reads now, when that is 0 or 1, so that nothing changes but the type; when
// it is neither, there is no state to keep, and both flags are offered, each saying which.
Hints ListenerHints(int type) {
  const manager_settings::ListenerRow& listener = manager_settings::kListenerRows[type];
  const char* section = manager_settings::kListenerSection;
  auto store = [&](DWORD flag) {
    return RegAdd(section, listener.valueName, "REG_DWORD", std::to_string(flag));
  };
  DWORD flag = 0;
  bool read = LibraryFlag(type, &flag);
  if (read && flag <= 1) {
    return {{std::string("store the flag the library reads now, ") + (flag == 1 ? "on" : "off") +
                 ", as a REG_DWORD",
             store(flag)}};
  }
  return {{"to switch it on, store 1", store(1)}, {"to switch it off, store 0", store(0)}};
}

// What the library reads, for a message: "on", "off" or the number.
std::string ReadsText(int type) {
  DWORD flag = 0;
  if (!LibraryFlag(type, &flag)) {
    return "nothing";
  }
  return flag == 1 ? "on" : flag == 0 ? "off" : std::to_string(flag) + ", neither on nor off";
}

void CheckListener(Report& report, int type) {
  const manager_settings::ListenerRow& listener = manager_settings::kListenerRows[type];
  const char* section = manager_settings::kListenerSection;
  std::string name = std::string("listener ") + listener.valueName;
  std::string where =
      std::string("value ") + listener.valueName + " in " + SectionKeyForUsers(section);
  std::string defaultText = listener.defaultState == 1 ? "on" : "off";
  RawValue value = ReadRawValue(section, listener.valueName);
  if (value.status == ERROR_FILE_NOT_FOUND) {
    report.Note(name.c_str(), "not stored: the default applies (" + defaultText + ")");
    return;
  }
  if (value.status != ERROR_SUCCESS) {
    report.Problem(name.c_str(),
                   "cannot be read " +
                       tool_shared::SystemErrorNote(static_cast<DWORD>(value.status), where) +
                       ": the default applies (" + defaultText + ")",
                   PermissionsHint());
    return;
  }
  std::string reads = "; the library reads " + ReadsText(type);
  if (value.type == REG_SZ) {
    report.Problem(name.c_str(),
                   "stored as REG_SZ text " + QuotedShown(value.Text()) +
                       ", not as a REG_DWORD: an offline switch never overwrites it (" + where +
                       ")" + reads,
                   ListenerHints(type));
    return;
  }
  if (value.type != REG_DWORD || value.bytes.size() != 4) {
    report.Problem(name.c_str(),
                   "stored as " + TypeName(value.type) + " of " +
                       std::to_string(value.bytes.size()) +
                       " bytes, not as a 4-byte REG_DWORD: an offline switch never overwrites "
                       "it (" +
                       where + ")" + reads,
                   ListenerHints(type));
    return;
  }
  DWORD flag = 0;
  std::memcpy(&flag, value.bytes.data(), sizeof flag);
  if (flag > 1) {
    report.Problem(name.c_str(),
                   "stored flag " + std::to_string(flag) + " is neither 0 nor 1 (" + where + ")",
                   ListenerHints(type));
    return;
  }
  report.Ok(name.c_str(), std::string(flag == 1 ? "on" : "off") + " (stored)");
}

// --- can this process see the manager at all --------------------------------------------------

constexpr char kOtherSessionHint[] =
    "run blctl, and the program that calls BLAPI, in the session of the user whose manager it "
    "is, not as a service or a task that runs whether the user is logged on or not";

// A question the system did not answer: with its error, or none where it cannot be asked (the
// native build). Not a problem by itself: the trial window still tells.
void NoteUnknown(Report& report, const char* check, DWORD error) {
  report.Note(check, error == 0 ? std::string("cannot be asked on this build")
                                : "cannot be read " + tool_shared::SystemErrorNote(error));
}

// Session 0 is where services run; the manager's window, in the user's session, cannot be found
// from there.
void CheckSession(Report& report) {
  sys::SessionAnswer answer = sys::CurrentSession();
  if (!answer.known) {
    NoteUnknown(report, "session", answer.error);
    return;
  }
  if (answer.session == 0) {
    report.Problem("session",
                   "session 0, where services run: the manager's window, in the user's own "
                   "session, cannot be found from here",
                   Hint{kOtherSessionHint, ""});
    return;
  }
  report.Ok("session", "session " + std::to_string(answer.session) + ", a user's session");
}

// Windows on another window station than the interactive one, WinSta0, cannot be found either.
void CheckWindowStation(Report& report) {
  sys::StationAnswer answer = sys::WindowStation();
  if (!answer.known) {
    NoteUnknown(report, "window station", answer.error);
    return;
  }
  if (answer.name != "WinSta0") {
    report.Problem("window station",
                   QuotedShown(answer.name) +
                       ", not WinSta0, the interactive one: the manager's window cannot be found "
                       "from here",
                   Hint{kOtherSessionHint, ""});
    return;
  }
  report.Ok("window station", "WinSta0, the interactive one");
}

// A hidden top-level window of blctl's own class: where none can be created, the manager cannot
// create its window either, and every start waits in vain.
void CheckTrialWindow(Report& report) {
  sys::TrialWindowAnswer answer = sys::TryHiddenWindow();
  if (!answer.asked) {
    report.Note("trial window", "creating one is not available on this build");
    return;
  }
  if (answer.created) {
    report.Ok("trial window", "a hidden top-level window can be created here, as the manager's is");
    return;
  }
  std::string why =
      answer.error != 0 ? tool_shared::SystemErrorName(answer.error) : "the system left no error";
  std::string message = "a hidden top-level window cannot be created here (" + why +
                        "): the manager cannot create its window either, and every start "
                        "waits for it in vain";
  if (sys::UnderWine()) {
    report.Problem(
        "trial window", message + " (under Wine: no display, and no null graphics driver)",
        Hints{{"set Wine's graphics driver to null",
               "reg add \"HKEY_CURRENT_USER\\Software\\Wine\\Drivers\" /v Graphics /d null /f"},
              {"then restart the prefix's server (wineserver -k) so that it reads the setting; "
               "or run with an X display (DISPLAY set)",
               ""}});
    return;
  }
  report.Problem("trial window", message,
                 Hint{"run blctl in a user's desktop session, where windows can be created", ""});
}

}  // namespace

int RunDoctor() {
  Report report;
  CheckLibrary(report);
  std::string testRun;
  Json testRunDetails;
  if (TestRunNote(&testRun, &testRunDetails)) {
    report.Note("test run", testRun);
  }
  CheckSettingsKey(report, manager_settings::kCoreSection);
  CheckSettingsKey(report, manager_settings::kListenerSection);
  std::string path = CheckPath(report);
  bool program = !path.empty() && CheckProgram(report, path);
  CheckSession(report);
  CheckWindowStation(report);
  CheckTrialWindow(report);
  std::vector<manager_processes::ManagerWindow> windows = CheckWindows(report);
  if (program) {
    CheckWindowlessProcesses(report, path, windows);
  }
  for (int type = 0; type < manager_settings::kListenerCount; ++type) {
    CheckListener(report, type);
  }
  return report.Finish();
}

namespace {

int RunDoctorCommand(const Command&, const Args&) { return RunDoctor(); }

std::string DoctorHelp() {
  return "Checks what a working set-up needs, one line each (ok, problem or note) with a hint\n"
         "for each problem: the loaded BLAPI.dll; the settings keys; the program path, its file\n"
         "and kind; whether this process can see the manager's window at all (its session,\n"
         "its window station, a hidden trial window of its own); the manager's windows, each\n"
         "asked with a bounded send whether it answers;\n"
         "the status and sync status of one that answers; processes of the program without a\n"
         "window; the stored listener flags. Only reads: starts, stops and writes nothing.\n"
         "Exits " +
         std::to_string(kExitOk) + " when no check found a problem, " +
         std::to_string(kExitProblem) + " otherwise.";
}

}  // namespace

// Its sends are bounded each: no time limit of the whole command.
const Command kDoctorCommand = {"doctor", "doctor",         DoctorHelp,  0,
                                0,        RunDoctorCommand, NoTimeLimit, false};

}  // namespace blctl
