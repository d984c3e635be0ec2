// blctl.exe's doctor under Wine, against the real registry, with its hints applied as a user
// applies them: each command written into a .cmd file and run by cmd, which hands it to reg.exe
// as a command prompt does. A listener flag's repair leaves what the library reads (comm get) as
// it was; a path's repair stores exactly the text meant, whatever characters the stored value
// holds, or is given in words. Also the three lines on what this process can see of the desktop
// on a healthy set-up, and a failed start's system text with its insert filled.
#include "support/blctl_run.h"
#include "support/doctor_report.h"
#include "support/reference_manager_process.h"
#include "support/test_process.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using doctor_report::CheckNamed;
using doctor_report::Commands;
using nlohmann::json;

const std::string kListenerKey = test_registry::SectionKey(manager_settings::kListenerSection);
const std::string kCoreKey = test_registry::SectionKey(manager_settings::kCoreSection);
const char* const kListeners[] = {"Local", "Modem", "Network"};

// A program run to its end (within 60 s) with `commandLine`, its standard output and error into
// one file: what it printed and its exit status.
BlctlRun RunToEnd(const std::string& program, const std::string& commandLine) {
  BlctlRun run = RunProgram(program, commandLine, std::chrono::seconds(60), true);
  EXPECT_TRUE(run.finished) << commandLine << " still ran after 60 s";
  return run;
}

BlctlRun Blctl(const std::string& arguments) {
  return RunToEnd(BlctlPath(), "\"" + BlctlPath() + "\" " + arguments);
}

// The commands as a user pastes them: one .cmd file, run by cmd. True when cmd ended with 0.
bool RunAsBatch(const std::vector<std::string>& commands) {
  std::string path = UniqueTemporaryPath("blctl-hint") + ".cmd";
  std::string text = "@echo off\r\n";
  for (const std::string& command : commands) {
    text += command + "\r\n";
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(file);
  BlctlRun run = RunToEnd("", "cmd.exe /c \"" + path + "\"");
  DeleteFileA(path.c_str());
  EXPECT_EQ(run.exitCode, 0u) << text << run.out;
  return run.exitCode == 0;
}

json DoctorJson() {
  BlctlRun run = Blctl("--json doctor");
  json report = json::parse(run.out, nullptr, false);
  EXPECT_TRUE(report.is_object()) << run.out;
  return report;
}

// The three listener states as comm get prints them: "on", "off" or the number.
std::vector<std::string> CommGet() {
  BlctlRun run = Blctl("--json comm get");
  std::vector<std::string> states;
  size_t start = 0;
  for (size_t end = run.out.find('\n'); end != std::string::npos;
       start = end + 1, end = run.out.find('\n', start)) {
    json object = json::parse(run.out.substr(start, end - start), nullptr, false);
    states.push_back(object.is_object() ? object["state"].dump() : "?");
  }
  EXPECT_EQ(states.size(), 3u) << run.out;
  return states;
}

class BlctlDoctorHints : public testing::Test {
 protected:
  void SetUp() override {
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
  }
  void TearDown() override { EXPECT_TRUE(test_registry::DeleteSettings()); }
};

// --- the listener flags -----------------------------------------------------------------------

// Every stored form that doctor calls a problem, in all three listeners at once. Where the
// library reads 0 or 1, the one hint stores that number, and comm get reads the same after it
// as before; where it reads neither, the two hints store 1 and 0, and comm get reads on, then off.
TEST_F(BlctlDoctorHints, ListenerRepairKeepsWhatCommGetReads) {
  for (const doctor_report::StoredFlag& row : doctor_report::ProblemFlags()) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(test_registry::DeleteSettings());
    for (const char* listener : kListeners) {
      test_registry::PutValue(kListenerKey, listener, row.type, row.data);
    }
    std::vector<std::string> before = CommGet();
    json report = DoctorJson();
    std::vector<std::string> single;
    std::vector<std::string> on;
    std::vector<std::string> off;
    for (size_t i = 0; i < 3; ++i) {
      json check = CheckNamed(report, std::string("listener ") + kListeners[i]);
      EXPECT_EQ(check["result"], "problem") << check.dump();
      std::vector<std::string> commands = Commands(check);
      bool keeps = before[i] == "0" || before[i] == "1";
      ASSERT_EQ(commands.size(), keeps ? 1u : 2u) << check.dump();
      if (keeps) {
        single.push_back(commands[0]);
      } else {
        on.push_back(commands[0]);
        off.push_back(commands[1]);
      }
    }
    if (!single.empty()) {
      ASSERT_TRUE(RunAsBatch(single));
    }
    if (!on.empty()) {
      ASSERT_TRUE(RunAsBatch(on));
      std::vector<std::string> afterOn = CommGet();
      ASSERT_TRUE(RunAsBatch(off));
      std::vector<std::string> afterOff = CommGet();
      for (size_t i = 0; i < 3; ++i) {
        if (before[i] != "0" && before[i] != "1") {
          EXPECT_EQ(afterOn[i], "1") << kListeners[i];
          EXPECT_EQ(afterOff[i], "0") << kListeners[i];
        }
      }
    }
    std::vector<std::string> after = CommGet();
    json repaired = DoctorJson();
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(kListeners[i]);
      if (before[i] == "0" || before[i] == "1") {
        EXPECT_EQ(after[i], before[i]);
      }
      // Whatever the hint, what it stored is a flag of the library's liking now.
      DWORD stored = 0;
      EXPECT_TRUE(test_registry::ReadNumber(kListenerKey, kListeners[i], &stored));
      EXPECT_LE(stored, 1u);
      EXPECT_EQ(CheckNamed(repaired, std::string("listener ") + kListeners[i])["result"], "ok");
    }
  }
}

// --- the program path, stored as REG_EXPAND_SZ ------------------------------------------------

// `text` between double quotes as reg.exe's command line needs it: its trailing backslashes
// doubled.
std::string QuotedForReg(const std::string& text) {
  size_t keep = text.find_last_not_of('\\');
  size_t trailing = keep == std::string::npos ? text.size() : text.size() - keep - 1;
  return "\"" + text + std::string(trailing, '\\') + "\"";
}

// What stored data can do to a hint that carries it: a quote, cmd.exe's own characters, a
// variable, a trailing backslash, a control character. The library reads the text as it
// stands, so the repair stores it expanded; a text that quotes safely gets a command that stores
// exactly that, any other a repair in words.
TEST_F(BlctlDoctorHints, PathHintQuotesWhatItCarriesOrGivesWords) {
  struct Case {
    const char* name;
    std::string stored;
    bool command;  // a command is printed
  };
  const Case cases[] = {
      {"plain, with blanks", "C:\\Program Files\\Brimlet\\manager.exe", true},
      {"a variable that expands", "%WINDIR%\\Brimlet\\manager.exe", true},
      {"a trailing backslash", "C:\\Program Files\\Brimlet\\", true},
      {"a double quote", "C:\\x\" & calc & \".exe", false},
      {"an ampersand", "C:\\a&b\\manager.exe", false},
      {"a bar", "C:\\a|b\\manager.exe", false},
      {"a caret", "C:\\a^b\\manager.exe", false},
      {"a less-than", "C:\\a<b\\manager.exe", false},
      {"a lone percent", "C:\\100%\\manager.exe", false},
      {"a variable that does not expand", "C:\\%BLAPI_NO_SUCH_VARIABLE%\\manager.exe", false},
      {"a control character", "C:\\a\tb\\manager.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_registry::DeleteSettings());
    test_registry::PutValue(kCoreKey, manager_settings::kPathValue, REG_EXPAND_SZ, c.stored + '\0');
    char expandedText[1024] = {};
    ASSERT_GT(ExpandEnvironmentStringsA(c.stored.c_str(), expandedText, sizeof expandedText), 0u);
    std::string expanded = expandedText;

    json check = CheckNamed(DoctorJson(), "path");
    ASSERT_EQ(check["result"], "problem") << check.dump();
    std::vector<std::string> commands = Commands(check);
    ASSERT_EQ(commands.size(), c.command ? 1u : 0u) << check.dump();
    // The hints, in JSON and as printed: neither the stored nor the expanded text stands in them
    // but between the quotes of a command.
    std::vector<std::string> hints = {check["hint"]};
    BlctlRun text = Blctl("doctor");
    for (size_t at = text.out.find("hint: "); at != std::string::npos;
         at = text.out.find("hint: ", at + 1)) {
      hints.push_back(text.out.substr(at, text.out.find('\n', at) - at));
    }
    for (std::string hint : hints) {
      if (c.command) {
        size_t quoted = hint.find(QuotedForReg(expanded));
        ASSERT_NE(quoted, std::string::npos) << hint;
        hint.erase(quoted, QuotedForReg(expanded).size());
      } else {
        EXPECT_TRUE(Contains(hint, "regedit")) << hint;
      }
      EXPECT_FALSE(Contains(hint, c.stored)) << hint;
      EXPECT_FALSE(Contains(hint, expanded)) << hint;
    }
    if (c.command) {
      ASSERT_TRUE(RunAsBatch(commands));
      auto value = test_registry::GetValue(kCoreKey, manager_settings::kPathValue);
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
      EXPECT_EQ(value->data, expanded + '\0');
    }
  }
}

// --- what this process can see of the desktop -------------------------------------------------

// The build's own prefix has the null graphics driver: a user's session, the interactive window
// station, and a trial window that can be created; the three lines come before the window check.
TEST_F(BlctlDoctorHints, HealthySetUpSeesTheDesktop) {
  json report = DoctorJson();
  struct Line {
    const char* check;
    const char* says;
  };
  for (const Line& line : {Line{"session", "session "}, Line{"window station", "WinSta0"},
                           Line{"trial window", "can be created"}}) {
    json check = CheckNamed(report, line.check);
    EXPECT_EQ(check["result"], "ok") << check.dump();
    EXPECT_TRUE(Contains(check["message"], line.says)) << check.dump();
  }
  doctor_report::ExpectDesktopLinesBeforeWindows(report);
}

// --- a failed start's system text ---------------------------------------------------------------

// A path to a file that is no program: the system's text for 193 has an insert, filled with the
// path; in JSON the same text, without a line end.
TEST_F(BlctlDoctorHints, FailedStartFillsTheSystemTextsInsert) {
  std::string file = UniqueTemporaryPath("blctl-not-a-program") + ".exe";
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(handle, "no program", 10, &written, nullptr);
  CloseHandle(handle);
  test_registry::PutText(kCoreKey, manager_settings::kPathValue, file);

  BlctlRun text = Blctl("app start");
  EXPECT_EQ(text.exitCode, 18u) << text.out;  // BL_ERR_LAUNCH_FAILED
  size_t cause = text.out.find("\ncause: ");
  ASSERT_NE(cause, std::string::npos) << text.out;
  std::string causeLine = text.out.substr(cause + 1, text.out.find('\n', cause + 1) - cause - 1);
  EXPECT_TRUE(Contains(causeLine, "(system error 193)")) << causeLine;
  EXPECT_FALSE(Contains(causeLine, "%1")) << causeLine;
  EXPECT_TRUE(Contains(causeLine, file)) << causeLine;

  BlctlRun run = Blctl("--json app start");
  json object = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(object.is_object()) << run.out;
  EXPECT_EQ(object["system_error"], ERROR_BAD_EXE_FORMAT);
  std::string message = object["system_message"];
  EXPECT_FALSE(Contains(message, "%1")) << message;
  EXPECT_TRUE(Contains(message, file)) << message;
  ASSERT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), ' ');
  // The line of text carries the same text as JSON.
  EXPECT_EQ(causeLine, "cause: " + message + " (system error 193)");
  DeleteFileA(file.c_str());
}

}  // namespace
