// blctl.exe under Wine, run as a user or a script runs it, against the real registry and the
// reference manager in processes of its own: doctor on each broken set-up and on a healthy one,
// wait around a start and a stop, --timeout against a manager that hangs, the cause and path
// lines of a failed start, JSON that stays valid UTF-8 whatever it carries and holds no DEL or C1
// control raw, the system's message in the cause line in the ANSI code page (the BlctlCodePage
// cases need the ANSI code page 932, which their ctest entry sets up), the refresh reply that
// looks like a result code, and numbers without octal. Only waits that a real clock ends quickly.
#include "blctl_fixture.h"
#include "support/blctl_run.h"
#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_process.h"
#include "support/test_registry.h"

#include <blapi.h>
#include <nlohmann/json.hpp>
#include <untrusted_text.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

// doctor's checks by name, from its JSON object; each name may come more than once.
struct DoctorReport {
  BlctlRun run;
  json object;

  std::vector<json> Checks(const std::string& name) const {
    std::vector<json> found;
    if (object.is_object() && object.contains("checks")) {
      for (const json& check : object["checks"]) {
        if (check["check"] == name) {
          found.push_back(check);
        }
      }
    }
    return found;
  }
  // The one check of that name with that result, its message holding `part`.
  bool Has(const std::string& name, const std::string& result, const std::string& part = "") const {
    for (const json& check : Checks(name)) {
      if (check["result"] == result && Contains(check["message"].get<std::string>(), part)) {
        return true;
      }
    }
    return false;
  }
  std::string Hint(const std::string& name) const {
    for (const json& check : Checks(name)) {
      if (check["hint"].is_string()) {
        return check["hint"];
      }
    }
    return "";
  }
};

DoctorReport Doctor() {
  DoctorReport report;
  report.run = RunBlctl({"--json", "doctor"});
  report.object = report.run.Object();
  EXPECT_TRUE(report.run.finished);
  EXPECT_TRUE(report.object.is_object()) << report.run.out;
  return report;
}

// blctl against reference managers; each test stores the program path it needs.
class Blctl : public BlctlWithManagers {
 protected:
  Blctl() : BlctlWithManagers("blctl-manager") {}

  static void StorePath(const std::string& path) {
    test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection), "BrimletPath",
                           path);
  }

  // A manager whose window procedure hangs for good: it is sent the reset command, on which it
  // holds the send (and every later one).
  std::unique_ptr<ReferenceManagerProcess> StartHungManager() {
    auto manager = StartManager({{"BLAPI_REFMGR_HANG_CMD", "3"}});
    HWND window = FindManagerWindowOf(manager->Id());
    EXPECT_TRUE(PostMessageA(window, MANAGER_API_MESSAGE, CMD_RESET_COMM, 0));
    EXPECT_TRUE(WaitForLogLine(logPath_, "hang", manager->Id(), seconds(10)));
    return manager;
  }
};

// --- doctor ----------------------------------------------------------------------------------

TEST_F(Blctl, DoctorOnAHealthySetUpFindsNoProblem) {
  StorePath(ReferenceManagerPath());
  test_registry::PutNumber(test_registry::SectionKey(manager_settings::kListenerSection), "Local",
                           1);
  test_registry::PutNumber(test_registry::SectionKey(manager_settings::kListenerSection), "Modem",
                           0);
  test_registry::PutNumber(test_registry::SectionKey(manager_settings::kListenerSection), "Network",
                           1);
  auto manager = StartManager();
  std::string pid = std::to_string(manager->Id());

  DoctorReport report = Doctor();
  EXPECT_EQ(report.run.exitCode, 0u) << report.run.out;
  EXPECT_EQ(report.object["problems"], 0) << report.run.out;
  EXPECT_TRUE(report.Has(
      "library", "ok", "BLAPI.dll, " + std::to_string(sizeof(void*) * 8) + "-bit, file version "));
  EXPECT_TRUE(report.Has("library", "ok", "interface version 0x00010001"));
  EXPECT_EQ(report.Checks("settings key").size(), 2u);
  EXPECT_TRUE(report.Has("path", "ok", ReferenceManagerPath()));
  EXPECT_TRUE(report.Has("program", "ok", "-bit Windows program"));
  EXPECT_TRUE(report.Has("manager windows", "ok", "process " + pid));
  EXPECT_TRUE(report.Has("answers", "ok", "process " + pid));
  EXPECT_TRUE(report.Has("status", "ok", "acknowledges"));
  EXPECT_TRUE(report.Has("sync status", "ok", "idle"));
  EXPECT_TRUE(report.Has("windowless processes", "ok"));
  EXPECT_TRUE(report.Has("listener Local", "ok", "on (stored)"));
  EXPECT_TRUE(report.Has("listener Modem", "ok", "off (stored)"));
  EXPECT_TRUE(report.Has("listener Network", "ok", "on (stored)"));
  for (const json& check : report.object["checks"]) {
    EXPECT_NE(check["result"], "problem") << check.dump();
    EXPECT_TRUE(check["hint"].is_null()) << check.dump();
  }

  // The text form: one line per check, in the same order, each with its result first.
  BlctlRun text = RunBlctl({"doctor"});
  EXPECT_EQ(text.exitCode, 0u);
  EXPECT_EQ(text.out.rfind("ok      library: ", 0), 0u) << text.out;
  EXPECT_TRUE(Contains(text.out, "ok      status: process " + pid + " acknowledges"));
  EXPECT_FALSE(Contains(text.out, "\nproblem ")) << text.out;
  // The closing line counts them.
  EXPECT_TRUE(Contains(text.out, "\nno problems\n")) << text.out;
  // doctor only reads: the manager got the probe, the status and the sync-status queries.
  std::vector<ManagerLogLine> messages = LogLinesOf(ReadManagerLog(logPath_), "message");
  for (const ManagerLogLine& message : messages) {
    std::string cmd = message.Field("cmd");
    EXPECT_TRUE(cmd == "0" || cmd == "2") << "doctor sent sub-command " << cmd;
  }
}

TEST_F(Blctl, DoctorWithNoPathSaysHowToSetIt) {
  DoctorReport report = Doctor();
  EXPECT_EQ(report.run.exitCode, 1u);
  EXPECT_TRUE(report.Has("path", "problem", "none set"));
  std::string hint = report.Hint("path");
  EXPECT_TRUE(Contains(hint,
                       "reg add \"HKEY_CURRENT_USER\\Software\\Calvora\\Tevra Revurez\\Core\""
                       " /v \"BrimletPath\" /t REG_SZ"))
      << hint;
  EXPECT_TRUE(report.Checks("program").empty());
  EXPECT_TRUE(report.Has("manager windows", "note", "none"));
}

TEST_F(Blctl, DoctorOnAPathToNothingOrAFolder) {
  struct Case {
    std::string path;
    const char* says;
  };
  std::string folder = ProgramFolder().substr(0, ProgramFolder().size() - 1);
  std::string text = UniqueTemporaryPath("not-a-program") + ".exe";
  HANDLE file = CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "MZ but no more", 14, &written, nullptr);
  CloseHandle(file);
  const Case cases[] = {
      {"C:\\nowhere\\manager.exe", "does not exist"},
      {folder, "is a folder"},
      {text, "is no Windows program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    StorePath(c.path);
    DoctorReport report = Doctor();
    EXPECT_EQ(report.run.exitCode, 1u);
    EXPECT_TRUE(report.Has("path", "ok", c.path));
    EXPECT_TRUE(report.Has("program", "problem", c.says)) << report.run.out;
    EXPECT_TRUE(Contains(report.Hint("program"), "reg add")) << report.Hint("program");
  }
  DeleteFileA(text.c_str());
}

TEST_F(Blctl, DoctorOnAPathStoredWronglyNamesTheType) {
  std::string text = ReferenceManagerPath();
  test_registry::PutValue(test_registry::SectionKey(manager_settings::kCoreSection),
                          manager_settings::kPathValue, REG_EXPAND_SZ,
                          std::string(text.c_str(), text.size() + 1));

  DoctorReport report = Doctor();
  EXPECT_EQ(report.run.exitCode, 1u);
  EXPECT_TRUE(report.Has("path", "problem", "stored as REG_EXPAND_SZ"));
  EXPECT_TRUE(Contains(report.Hint("path"), "/t REG_SZ /d \"" + text + "\""));

  // The start reads no path: the library's reason and blctl's own sentence for it.
  BlctlRun start = RunBlctl({"--json", "app", "start"});
  EXPECT_EQ(start.exitCode, 17u) << start.out;  // BL_ERR_NO_PATH
  json object = start.Object();
  EXPECT_EQ(object["system_error"], ERROR_UNSUPPORTED_TYPE) << start.out;
  EXPECT_EQ(object["path"]["type"], "REG_EXPAND_SZ");
  BlctlRun line = RunBlctl({"app", "start"});
  EXPECT_TRUE(Contains(line.out, "\ncause: the stored path is no REG_SZ text (system error 1630)"))
      << line.out;
}

TEST_F(Blctl, DoctorFindsTwoManagers) {
  StorePath(ReferenceManagerPath());
  EnvironmentVariables several = {{"BLAPI_REFMGR_MULTIPLE_INSTANCES", "1"}};
  auto first = StartManager(several);
  auto second = StartManager(several);

  DoctorReport report = Doctor();
  EXPECT_EQ(report.run.exitCode, 1u);
  EXPECT_TRUE(report.Has("manager windows", "problem", "2 of process "));
  EXPECT_TRUE(report.Has("manager windows", "problem", std::to_string(first->Id())));
  EXPECT_TRUE(report.Has("manager windows", "problem", std::to_string(second->Id())));
  EXPECT_TRUE(Contains(report.Hint("manager windows"), "taskkill /PID ")) << report.run.out;
  EXPECT_EQ(report.Checks("answers").size(), 2u);
  EXPECT_EQ(report.Checks("status").size(), 2u);
}

TEST_F(Blctl, DoctorReportsAHungManagerWithoutHanging) {
  StorePath(ReferenceManagerPath());
  auto manager = StartHungManager();
  std::string pid = std::to_string(manager->Id());

  DoctorReport report = Doctor();
  // Its bounded probe waits a few seconds, far less than this.
  EXPECT_LT(report.run.seconds, 30.0);
  EXPECT_EQ(report.run.exitCode, 1u);
  EXPECT_TRUE(report.Has("answers", "problem", "process " + pid));
  EXPECT_EQ(report.Hint("answers"), "end it: taskkill /PID " + pid + " /F");
  EXPECT_TRUE(report.Checks("status").empty()) << "a hung manager is asked nothing more";
  manager->Terminate();
}

// A start whose window never came leaves its process running: doctor finds it by its program.
TEST_F(Blctl, DoctorFindsAProcessOfTheProgramWithoutAWindow) {
  StorePath(ReferenceManagerPath());
  ReferenceManagerProcess manager;
  ASSERT_TRUE(manager.Start({{"BLAPI_REFMGR_WINDOW_DELAY", "never"}}));
  ASSERT_TRUE(WaitForLogLine(logPath_, "window-never", manager.Id(), seconds(10)));
  std::string pid = std::to_string(manager.Id());

  DoctorReport report = Doctor();
  EXPECT_EQ(report.run.exitCode, 1u);
  EXPECT_TRUE(report.Has("manager windows", "note", "none"));
  EXPECT_TRUE(report.Has("windowless processes", "problem", "process " + pid + " of "))
      << report.run.out;
  EXPECT_EQ(report.Hint("windowless processes"), "end it: taskkill /PID " + pid + " /F");
  manager.Terminate();
}

TEST_F(Blctl, DoctorFindsListenerFlagsTheLibraryCannotUse) {
  test_registry::PutText(test_registry::SectionKey(manager_settings::kListenerSection), "Modem",
                         "0");
  test_registry::PutNumber(test_registry::SectionKey(manager_settings::kListenerSection), "Network",
                           7);

  DoctorReport report = Doctor();
  EXPECT_EQ(report.run.exitCode, 1u);
  EXPECT_TRUE(report.Has("listener Modem", "problem", "stored as REG_SZ text \"0\""));
  EXPECT_EQ(report.Hint("listener Modem"),
            "store the flag the library reads now, off, as a REG_DWORD: reg add "
            "\"HKEY_CURRENT_USER\\Software\\Calvora\\Tevra Revurez\\Brimlet Manager\" /v \"Modem\" "
            "/t REG_DWORD /d 0 /f");
  EXPECT_TRUE(report.Has("listener Network", "problem", "7 is neither 0 nor 1"));
  EXPECT_TRUE(report.Has("listener Local", "note", "default applies (on)"));

  // The offline switch never overwrites the text: the reason says so.
  BlctlRun set = RunBlctl({"comm", "set", "modem", "on"});
  EXPECT_EQ(set.exitCode, 14u) << set.out;  // BL_ERR_SETTING_WRITE
  EXPECT_TRUE(Contains(set.out,
                       "\ncause: the stored listener flag is no REG_DWORD number, so it "
                       "is never overwritten (system error 1630)\n"))
      << set.out;
  EXPECT_EQ(RunBlctl({"--json", "comm", "set", "modem", "on"}).Object()["system_error"],
            ERROR_UNSUPPORTED_TYPE);
}

// --- failed starts ---------------------------------------------------------------------------

// A path to nothing: the launch's error, its text on one line in the cause line, and the path
// that was tried with where it lives; in JSON the system's text as it gave it, line end and all,
// still one valid line.
TEST_F(Blctl, AFailedStartSaysWhyAndWhichPath) {
  StorePath("C:\\nowhere\\manager.exe");
  BlctlRun text = RunBlctl({"app", "start"});
  EXPECT_EQ(text.exitCode, 18u);  // BL_ERR_LAUNCH_FAILED
  EXPECT_TRUE(Contains(text.out, "\ncause: ")) << text.out;
  EXPECT_TRUE(Contains(text.out,
                       " (system error 3)\npath: \"C:\\nowhere\\manager.exe\" (value "
                       "BrimletPath in HKEY_CURRENT_USER\\Software\\Calvora\\Tevra "
                       "Revurez\\Core)\n"))
      << text.out;

  BlctlRun run = RunBlctl({"--json", "app", "start"});
  EXPECT_EQ(run.exitCode, 18u);
  json object = run.Object();
  ASSERT_TRUE(object.is_object()) << run.out;
  EXPECT_EQ(object["system_error"], ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(object["system_message"].is_string());
  EXPECT_FALSE(object["system_message"].get<std::string>().empty());
  EXPECT_EQ(object["path"]["text"], "C:\\nowhere\\manager.exe");
  EXPECT_EQ(object["path"]["set"], true);
  // One object, one line: the message's own line end went out escaped.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

// --- wait and the time limit -----------------------------------------------------------------

TEST_F(Blctl, WaitRunningAndStoppedAroundAStartAndAStop) {
  EXPECT_EQ(RunBlctl({"wait", "stopped"}).exitCode, 0u);
  // The window comes a second after the process, and goes a second after the quit.
  ReferenceManagerProcess manager;
  ASSERT_TRUE(
      manager.Start({{"BLAPI_REFMGR_WINDOW_DELAY", "1000"}, {"BLAPI_REFMGR_CLOSE_DELAY", "1000"}}));
  BlctlRun running = RunBlctl({"--json", "--timeout", "30", "wait", "running"});
  EXPECT_EQ(running.exitCode, 0u) << running.out;
  EXPECT_EQ(running.Object()["reached"], true);
  EXPECT_EQ(running.Object()["process_id"], manager.Id());
  HWND window = FindManagerWindowOf(manager.Id());
  ASSERT_NE(window, nullptr);

  ASSERT_TRUE(PostMessageA(window, MANAGER_API_MESSAGE, CMD_QUIT, 0));
  BlctlRun stopped = RunBlctl({"wait", "stopped", "--timeout", "30"});
  EXPECT_EQ(stopped.exitCode, 0u) << stopped.out;
  EXPECT_TRUE(Contains(stopped.out, "wait stopped: reached after ")) << stopped.out;
  EXPECT_EQ(FindManagerWindowOf(manager.Id()), nullptr);
}

// A manager that hangs in its window procedure: --timeout ends blctl with 124 and names the call;
// wait counts the hung manager as not running and keeps to its limit. No blctl is left behind.
TEST_F(Blctl, TimeLimitEndsACallThatNeverReturns) {
  auto manager = StartHungManager();

  BlctlRun reset = RunBlctl({"--timeout", "2", "reset-comm"});
  ASSERT_TRUE(reset.finished) << "blctl still ran after 60 s";
  EXPECT_EQ(reset.exitCode, 124u);
  EXPECT_LT(reset.seconds, 20.0);
  EXPECT_TRUE(Contains(reset.err, "BlResetComm did not return within 2 s")) << reset.err;

  BlctlRun status = RunBlctl({"--json", "status", "--timeout", "2"});
  EXPECT_EQ(status.exitCode, 124u);
  json error = status.ErrorObject();
  EXPECT_EQ(error["error"], "timeout") << status.err;
  EXPECT_EQ(error["call"], "BlCheckApiStatus");

  BlctlRun wait = RunBlctl({"--timeout", "2", "wait", "running"});
  EXPECT_EQ(wait.exitCode, 124u) << wait.out;
  EXPECT_LT(wait.seconds, 20.0);

  EXPECT_FALSE(BlctlProcessRuns());
  EXPECT_TRUE(EndProcess(manager->Id()));
}

// --- the manager's values and numbers --------------------------------------------------------

TEST_F(Blctl, RefreshReplyThatLooksLikeAResultCodeIsTheManagers) {
  for (const char* reply : {"0x10000001", "0x10000004", "0x10000006"}) {
    SCOPED_TRACE(reply);
    auto manager = StartManager({{"BLAPI_REFMGR_REPLY_8", reply}});
    BlctlRun run = RunBlctl({"--json", "refresh-conduits"});
    EXPECT_EQ(run.exitCode, 3u) << run.out;
    EXPECT_EQ(run.Object()["name"], "MANAGER_VALUE");
    EXPECT_EQ(run.Object()["reply"], std::stoul(reply, nullptr, 16));
    // A value of the manager's own leaves no last error to name as a cause.
    EXPECT_TRUE(run.Object()["system_error"].is_null()) << run.out;
    manager->Terminate();
  }
}

TEST_F(Blctl, NumbersAreDecimalOrHexadecimal) {
  auto manager = StartManager();
  struct Case {
    const char* word;
    const char* lparam;
  };
  const Case cases[] = {
      {"010", "0x0000000A"}, {"08", "0x00000008"}, {"0777", "0x00000309"}, {"0x1F", "0x0000001F"}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunBlctl({"show", "log", c.word}).exitCode, 0u) << c.word;
  }
  std::vector<ManagerLogLine> messages = LogLinesOf(ReadManagerLog(logPath_), "message");
  std::vector<std::string> sent;
  for (const ManagerLogLine& message : messages) {
    if (message.Field("cmd") == "6") {
      sent.push_back(message.Field("lparam"));
    }
  }
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i], cases[i].lparam) << cases[i].word;
  }
}

// --- JSON and outside text ------------------------------------------------------------------

// Whether `out` holds JSON lines with no control character but their line ends, and no DEL or
// C1 control raw (0x7F, or C2 80 to C2 9F in UTF-8).
bool NoRawControl(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(out[i]);
    unsigned char next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F ||
        (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      return false;
    }
  }
  return true;
}

std::string StringOf(const json& value) {
  return value.is_string() ? value.get<std::string>() : "";
}

// A folder whose name holds `hostile` (ANSI), with copies of blctl.exe, BLAPI.dll and the
// reference manager in it; removed at the end.
class HostileFolder {
 public:
  explicit HostileFolder(const std::string& hostile)
      : folder_(UniqueTemporaryPath("blctl-json-" + hostile)) {
    EXPECT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << GetLastError();
    for (const char* file : kFiles) {
      EXPECT_TRUE(CopyFileA((ProgramFolder() + file).c_str(), Path(file).c_str(), FALSE)) << file;
    }
  }
  ~HostileFolder() {
    for (const char* file : kFiles) {
      DeleteFileA(Path(file).c_str());
    }
    RemoveDirectoryA(folder_.c_str());
  }
  HostileFolder(const HostileFolder&) = delete;
  HostileFolder& operator=(const HostileFolder&) = delete;

  std::string Path(const char* file) const { return folder_ + "\\" + file; }

 private:
  static constexpr const char* kFiles[] = {"blctl.exe", "BLAPI.dll", "reference-manager.exe"};
  std::string folder_;
};

// DEL and a C1 control (0x9D is U+009D in code page 1252) in a stored path, in the loaded
// library's path and in the manager's program: every JSON line carries them escaped, and a JSON
// reader gets them back exactly.
TEST_F(Blctl, JsonCarriesNoRawDelOrC1) {
  struct Row {
    const char* hostile;  // in the ANSI code page
    const char* utf8;     // the same as JSON carries it
  };
  for (const Row& row : {Row{"a\x7F"
                             "b",
                             "a\x7F"
                             "b"},
                         Row{"a\x9D"
                             "b",
                             "a\xC2\x9D"
                             "b"},
                         Row{"\x7F\x9D", "\x7F\xC2\x9D"}}) {
    SCOPED_TRACE(row.utf8);
    HostileFolder folder(row.hostile);
    std::string program = folder.Path("nowhere.exe");
    StorePath(program);
    BlctlRun start = RunBlctl({"--json", "app", "start"});
    EXPECT_EQ(start.exitCode, 18u) << start.out;
    EXPECT_TRUE(NoRawControl(start.out)) << start.out;
    EXPECT_TRUE(Contains(StringOf(start.Object()["path"]["text"]), row.utf8)) << start.out;

    BlctlRun version = RunBlctl({"--json", "--version"}, seconds(60), folder.Path("blctl.exe"));
    EXPECT_EQ(version.exitCode, 0u) << version.out << version.err;
    EXPECT_TRUE(NoRawControl(version.out)) << version.out;
    EXPECT_TRUE(Contains(StringOf(version.Object()["library"]), row.utf8)) << version.out;

    StorePath(folder.Path("reference-manager.exe"));
    BlctlRun started = RunBlctl({"--json", "app", "start"});
    EXPECT_EQ(started.exitCode, 0u) << started.out << started.err;
    BlctlRun status = RunBlctl({"--json", "status"});
    EXPECT_EQ(status.exitCode, 0u) << status.out << status.err;
    for (const BlctlRun* run : {&started, &status}) {
      EXPECT_TRUE(NoRawControl(run->out)) << run->out;
      EXPECT_TRUE(Contains(StringOf(run->Object()["manager"]["program"]), row.utf8)) << run->out;
    }
    EndManagerProcesses();
  }
}

// --- the ANSI code page 932 ------------------------------------------------------------------

// A path in the ANSI code page goes out in JSON as UTF-8: 0x82 0xA0 is HIRAGANA LETTER A.
TEST(BlctlCodePage, JsonCarriesAnsiTextAsUtf8) {
  ASSERT_EQ(GetACP(), 932u) << "run with LC_ALL=ja_JP.UTF-8";
  EndManagerProcesses();
  ASSERT_TRUE(test_registry::DeleteSettings());
  test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection), "BrimletPath",
                         "C:\\nowhere\\\x82\xa0.exe");

  BlctlRun run = RunBlctl({"--json", "app", "start"});
  EXPECT_EQ(run.exitCode, 18u);
  json object = run.Object();
  ASSERT_TRUE(object.is_object()) << run.out;
  EXPECT_EQ(object["path"]["text"], "C:\\nowhere\\\xE3\x81\x82.exe");
  EXPECT_TRUE(object["system_message"].is_string());

  DoctorReport report = Doctor();
  EXPECT_TRUE(report.Has("path", "ok", "C:\\nowhere\\\xE3\x81\x82.exe")) << report.run.out;
  EXPECT_TRUE(report.Has("program", "problem", "\xE3\x81\x82.exe"));

  // A line of text stays in the code page of the console it goes to.
  EXPECT_TRUE(Contains(RunBlctl({"app", "start"}).out, "path: \"C:\\nowhere\\\x82\xa0.exe\""));
  EXPECT_TRUE(test_registry::DeleteSettings());
}

// The system's message for an error in this process's ANSI code page, as FormatMessageA gives it,
// its line end trimmed.
std::string AnsiSystemMessage(DWORD error) {
  char text[1024];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

std::string Utf8FromAnsi(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(
      static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                              &wide[0], static_cast<int>(wide.size()))));
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0],
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

// The system's message of a failed start, in Japanese here: the cause line carries it in the
// ANSI code page as every line of text, JSON in UTF-8 (once the line showed the UTF-8 bytes).
TEST(BlctlCodePage, TheCauseLineCarriesTheSystemsMessageInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 932u) << "run with LC_ALL=ja_JP.UTF-8";
  EndManagerProcesses();
  ASSERT_TRUE(test_registry::DeleteSettings());
  test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection), "BrimletPath",
                         "C:\\nowhere\\manager.exe");
  std::string message = AnsiSystemMessage(ERROR_PATH_NOT_FOUND);
  ASSERT_FALSE(message.empty());
  bool ascii = true;
  for (char c : message) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  EXPECT_FALSE(ascii) << "the system's message is plain ASCII here: " << message;

  BlctlRun text = RunBlctl({"app", "start"});
  EXPECT_EQ(text.exitCode, 18u);
  // Through the printer of outside text, as every system message is shown (which keeps each
  // double-byte character whole, but escapes one that would follow a byte 0xC2 with 0x80-0x9F).
  EXPECT_TRUE(
      Contains(text.out, "\ncause: " + tool_shared::UntrustedText(message) + " (system error 3)\n"))
      << text.out;
  BlctlRun run = RunBlctl({"--json", "app", "start"});
  EXPECT_EQ(run.Object()["system_message"], Utf8FromAnsi(message)) << run.out;
  EXPECT_TRUE(test_registry::DeleteSettings());
}

}  // namespace
