// blctl's doctor on the native build, with the answers of its system layer chosen by the test
// (system_host_control.h) and the settings in the stand-in's registry: the session, window
// station and trial-window verdicts for each answer; the repair hints of the listener flags, which
// keep what the library reads; and how a system message's inserts and line end are shown.
#include "doctor_command.h"
#include "library.h"
#include "outcome.h"
#include "output.h"
#include "system_host_control.h"

#include "support/doctor_report.h"
#include "support/test_registry.h"

#include <blapi.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using blctl::sys::host_control::DesktopAnswers;
using doctor_report::CheckNamed;
using nlohmann::json;

// doctor's JSON object, as a script reads it.
json RunDoctorJson() {
  blctl::out::UseJson(true);
  testing::internal::CaptureStdout();
  blctl::RunDoctor();
  std::string out = testing::internal::GetCapturedStdout();
  blctl::out::UseJson(false);
  return json::parse(out, nullptr, false);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class BlctlDoctor : public testing::Test {
 protected:
  // doctor calls the library through blctl's table of its exports, which main fills first.
  static void SetUpTestSuite() {
    std::string problem;
    unsigned long systemError = 0;
    ASSERT_TRUE(blctl::LoadLibraryFunctions(&problem, &systemError)) << problem;
  }
  void TearDown() override { blctl::sys::host_control::ResetDesktopAnswers(); }
};

// --- can this process see the manager --------------------------------------------------------

TEST_F(BlctlDoctor, VisibilityVerdictsFollowTheSystemsAnswers) {
  struct Case {
    const char* name;
    DesktopAnswers answers;
    const char* session;  // the result of each line, and a part of its message
    const char* sessionSays;
    const char* station;
    const char* stationSays;
    const char* window;
    const char* windowSays;
  };
  const Case cases[] = {
      {"a user's desktop",
       {{true, 1, 0}, {true, "WinSta0", 0}, {true, true, 0}, false},
       "ok",
       "session 1",
       "ok",
       "WinSta0",
       "ok",
       "can be created"},
      {"a service",
       {{true, 0, 0}, {true, "Service-0x0-3e7$", 0}, {true, true, 0}, false},
       "problem",
       "session 0, where services run",
       "problem",
       "\"Service-0x0-3e7$\", not WinSta0",
       "ok",
       "can be created"},
      {"another window station in a user's session",
       {{true, 2, 0}, {true, "WinSta1", 0}, {true, false, 1400}, false},
       "ok",
       "session 2",
       "problem",
       "\"WinSta1\", not WinSta0",
       "problem",
       "system error 1400"},
      {"Wine without a display",
       {{true, 1, 0}, {true, "WinSta0", 0}, {true, false, 0}, true},
       "ok",
       "session 1",
       "ok",
       "WinSta0",
       "problem",
       "the system left no error"},
      {"nothing can be read",
       {{false, 0, 5}, {false, "", 6}, {false, false, 0}, false},
       "note",
       "system error 5",
       "note",
       "system error 6",
       "note",
       "not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    blctl::sys::host_control::SetDesktopAnswers(c.answers);
    json report = RunDoctorJson();
    ASSERT_TRUE(report.is_object());
    struct Line {
      const char* check;
      const char* result;
      const char* says;
    };
    for (const Line& line : {Line{"session", c.session, c.sessionSays},
                             Line{"window station", c.station, c.stationSays},
                             Line{"trial window", c.window, c.windowSays}}) {
      json check = CheckNamed(report, line.check);
      ASSERT_TRUE(check.is_object()) << line.check;
      EXPECT_EQ(check["result"], line.result) << check.dump();
      EXPECT_TRUE(Contains(check["message"], line.says)) << check.dump();
      EXPECT_EQ(check["hint"].is_string(), std::string(line.result) == "problem") << check.dump();
    }
  }
}

// The three lines stand before the window check, in this order.
TEST_F(BlctlDoctor, VisibilityLinesComeBeforeTheWindowCheck) {
  doctor_report::ExpectDesktopLinesBeforeWindows(RunDoctorJson());
}

// Under Wine the failed trial window's hint is the null graphics driver, as a command; elsewhere
// it is words only.
TEST_F(BlctlDoctor, FailedTrialWindowHintDependsOnWine) {
  for (bool wine : {true, false}) {
    SCOPED_TRACE(wine ? "Wine" : "Windows");
    blctl::sys::host_control::SetDesktopAnswers(
        {{true, 1, 0}, {true, "WinSta0", 0}, {true, false, 0}, wine});
    json check = CheckNamed(RunDoctorJson(), "trial window");
    ASSERT_TRUE(check.is_object());
    std::string hint = check["hint"];
    EXPECT_EQ(Contains(hint, "Graphics /d null"), wine) << hint;
    EXPECT_EQ(check["commands"].size(), wine ? 1u : 0u) << check.dump();
  }
}

// --- repair hints of the listener flags --------------------------------------------------------

// Each stored form of a flag that doctor calls a problem, with what the library reads from it:
// the hint stores that number as a REG_DWORD when it is 0 or 1, and offers both otherwise.
TEST_F(BlctlDoctor, ListenerHintKeepsWhatTheLibraryReads) {
  const char* names[] = {"Local", "Modem", "Network"};
  for (const doctor_report::StoredFlag& row : doctor_report::ProblemFlags()) {
    for (DWORD type = 0; type < 3; ++type) {
      SCOPED_TRACE(std::string(row.name) + ", " + names[type]);
      ASSERT_TRUE(test_registry::DeleteSettings());
      test_registry::PutValue(test_registry::SectionKey(manager_settings::kListenerSection),
                              names[type], row.type, row.data);
      DWORD reads = 0;
      ASSERT_EQ(BlGetCommStatus(type, &reads), BL_OK);
      json check = CheckNamed(RunDoctorJson(), std::string("listener ") + names[type]);
      ASSERT_TRUE(check.is_object());
      EXPECT_EQ(check["result"], "problem") << check.dump();
      std::string store =
          "reg add \"HKEY_CURRENT_USER\\Software\\Calvora\\Tevra "
          "Revurez\\Brimlet Manager\" /v \"" +
          std::string(names[type]) + "\" /t REG_DWORD /d ";
      if (reads <= 1) {
        ASSERT_EQ(check["commands"].size(), 1u) << check.dump();
        EXPECT_EQ(check["commands"][0], store + std::to_string(reads) + " /f");
        EXPECT_TRUE(Contains(check["hint"], reads == 1 ? "reads now, on" : "reads now, off"))
            << check.dump();
      } else {
        ASSERT_EQ(check["commands"].size(), 2u) << check.dump();
        EXPECT_EQ(check["commands"][0], store + "1 /f");
        EXPECT_EQ(check["commands"][1], store + "0 /f");
        EXPECT_TRUE(Contains(check["hint"], "to switch it on, store 1: "));
        EXPECT_TRUE(Contains(check["hint"], "; to switch it off, store 0: "));
      }
    }
  }
  EXPECT_TRUE(test_registry::DeleteSettings());
}

// --- system messages -----------------------------------------------------------------------

TEST(BlctlSystemText, InsertsAreFilledAndTheLineEndTrimmed) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Bad EXE format for %1.\r\n", "Bad EXE format for C:\\x\\m.exe."},
      {"%1 is not a valid Win32 application. \r\n",
       "C:\\x\\m.exe is not a valid Win32 application."},
      {"%1!s! and %2 and %12.\n", "C:\\x\\m.exe and C:\\x\\m.exe and C:\\x\\m.exe."},
      {"100%% done, %0 and % stay\r\n  ", "100%% done, %0 and % stay"},
      {"no inserts\t \r\n", "no inserts"},
      {"an unclosed %1!s format", "an unclosed C:\\x\\m.exe!s format"},
      {"ends in %", "ends in %"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blctl::ReadableSystemText(c.text, "C:\\x\\m.exe"), c.shown) << c.text;
  }
}

}  // namespace
