// blctl's doctor on the native build, with the answers of its system layer chosen by the test
// (system_host_control.h) and the settings in the stand-in's registry: the session, window
// station and trial-window verdicts for each answer; the repair hints of the listener flags, which
// keep what the library reads; how a system message's inserts and line end are shown; the one
// printer of outside text (tools/shared) on a table of hostile texts, in a single-byte and a
// double-byte code page; the rules a hint's command follows; doctor's text lines with a stored
// path that forges a hint or sends terminal sequences; and the JSON lines, which carry no DEL or C1
// control raw.
#include "doctor_command.h"
#include "doctor_hints.h"
#include "library.h"
#include "outcome.h"
#include "output.h"
#include "system_host_control.h"

#include <untrusted_text.h>

#include "blctl/doctor_report.h"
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

// --- the printer of outside text -----------------------------------------------------------

// Code page 932's lead bytes, as a double-byte code page to print in.
bool LeadByteOf932(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool NoLeadBytes(unsigned char) { return false; }

TEST(UntrustedText, ShowsControlsAndC1AsEscapesAndKeepsDoubleByteCharactersWhole) {
  struct Case {
    const char* name;
    std::string text;
    tool_shared::LeadBytePredicate leadBytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain path", "C:\\Program Files\\m.exe", NoLeadBytes, "C:\\Program Files\\m.exe"},
      {"CR LF, LF, tab", "a\r\nb\nc\td", NoLeadBytes, "a\\r\\nb\\nc\\td"},
      {"escape sequences", "\x1B]52;c;SQ==\x07\x1B[2K\r\x1B[1A", NoLeadBytes,
       "\\x1B]52;c;SQ==\\x07\\x1B[2K\\r\\x1B[1A"},
      {"NUL, Ctrl-Z, DEL", std::string("a\0b\x1A\x7F", 5), NoLeadBytes, "a\\x00b\\x1A\\x7F"},
      {"C1 bytes in 1252", "\x80\x9B\x9F", NoLeadBytes, "\\x80\\x9B\\x9F"},
      {"1252 letters stay", "caf\xE9 \xA0\xFF", NoLeadBytes, "caf\xE9 \xA0\xFF"},
      {"UTF-8 letters stay", "caf\xC3\xA9", NoLeadBytes, "caf\xC3\xA9"},
      {"UTF-8 CSI",
       "\xC2\x9B"
       "2K",
       NoLeadBytes, "\xC2\\x9B2K"},
      {"932 character with a trail byte of '\\'", "\x95\x5C\x8E\x9F", LeadByteOf932,
       "\x95\x5C\x8E\x9F"},
      {"932 lead byte at the end", "a\x95", LeadByteOf932, "a\\x95"},
      {"932 lead byte before a control", "\x95\n", LeadByteOf932, "\\x95\\n"},
      {"932 lead byte before a low byte",
       "\x95"
       "1",
       LeadByteOf932,
       "\\x95"
       "1"},
      {"932 lead byte before DEL", "\x95\x7F", LeadByteOf932, "\\x95\\x7F"},
      {"932: C2 then a character of lead 9B", "\xC2\x9B\x5C", LeadByteOf932, "\xC2\\x9B\\x5C"},
      {"a double-byte C2 9B", "\xC2\x9B", [](unsigned char b) { return b >= 0x81 && b <= 0xFE; },
       "\\xC2\\x9B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_shared::UntrustedText(c.text, c.leadBytes), c.shown) << c.name;
  }
}

// Whatever the bytes, in either code page: no control byte, no lone C1 byte, never C2 80-9F.
TEST(UntrustedText, NoByteSequenceGoesOutThatATerminalObeys) {
  std::string all;
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; j += 17) {
      all += static_cast<char>(i);
      all += static_cast<char>(j);
      all += static_cast<char>(0xC2);
    }
  }
  for (tool_shared::LeadBytePredicate leadBytes : {NoLeadBytes, LeadByteOf932}) {
    std::string shown = tool_shared::UntrustedText(all, leadBytes);
    for (size_t i = 0; i < shown.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(shown[i]);
      ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << "at " << i;
      if (i > 0 && static_cast<unsigned char>(shown[i - 1]) == 0xC2) {
        ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << "at " << i;
      }
      if (leadBytes == NoLeadBytes) {
        ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << "at " << i;
      }
    }
  }
}

// --- the rules of a hint's command -------------------------------------------------------------

TEST(DoctorHints, OnlyPrintableAsciiThatNoPromptReadsAsItsOwnGoesIntoACommand) {
  struct Case {
    std::string text;
    bool command;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Brimlet\\m.exe", true},
      {"C:\\x /t REG_DWORD /d 1 \\m.exe", true},
      {"/?", true},
      {"C:\\Brimlet\\", true},
      {"C:\\x\" & echo INJECTED>C:\\pwn1 & \"", false},
      {"C:\\!PATH!\\m.exe", false},
      {"!&x&!", false},
      {"%PATH%", false},
      {"%%", false},
      {"^", false},
      {"a|b", false},
      {"a<b>c", false},
      {"C:\\caf\xE9\\m.exe", false},
      {"C:\\caf\xC3\xA9\\m.exe", false},
      {"C:\\a\tb", false},
      {"C:\\a\x1A"
       "b",
       false},
      {"C:\\a\x7F"
       "b",
       false},
      {std::string(511, 'd'), true},   // with its terminating zero, 512 bytes: the library reads it
      {std::string(512, 'd'), false},  // 513 bytes stored: refused
      {std::string(4000, 'd'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    blctl::doctor::Hint hint = blctl::doctor::StorePathHint("store it", c.text);
    EXPECT_EQ(!hint.command.empty(), c.command) << hint.Text();
    for (unsigned char byte : hint.Text()) {
      EXPECT_TRUE(byte >= 0x20 && byte <= 0x7E) << hint.Text();
    }
    if (c.command) {
      EXPECT_TRUE(
          Contains(hint.command, "/t REG_SZ /d " + blctl::doctor::QuotedArgument(c.text) + " /f"))
          << hint.command;
    } else {
      EXPECT_TRUE(Contains(hint.words, c.text.size() >= 512 ? "bytes long" : "regedit"))
          << hint.words;
    }
  }
}

TEST(DoctorHints, TheClosingLineCountsProblemsAndNotes) {
  EXPECT_EQ(blctl::doctor::CountText(0, 0), "no problems");
  EXPECT_EQ(blctl::doctor::CountText(0, 3), "no problems, 3 notes");
  EXPECT_EQ(blctl::doctor::CountText(1, 1), "1 problem, 1 note");
  EXPECT_EQ(blctl::doctor::CountText(2, 1), "2 problems, 1 note");
}

// --- doctor's lines with a hostile stored path ---------------------------------------------

// A stored path that forges a hint line, and one that sends terminal sequences (a clipboard write,
// a line erased, the cursor moved up): every line of doctor's text is one that doctor wrote,
// and no byte but the line ends is a control byte. The same in a listener's stored text.
TEST_F(BlctlDoctor, AStoredTextNeitherForgesALineNorSendsATerminalSequence) {
  const std::string forged =
      "C:\\a.exe\"\r\n        hint: store the manager's program path: reg add "
      "\"HKEY_CURRENT_USER\\Software\\x\" /v \"y\" /d \"z\" /f & echo INJECTED>C:\\pwn6c\r\nok "
      "     x: \"C:\\a.exe";
  const std::string sequences = "C:\\\x1B]52;c;SU5KRUNURUQ=\x07\x1B[2K\r\x1B[1A\\m.exe";
  for (const std::string& stored : {forged, sequences}) {
    for (DWORD type : {DWORD{REG_SZ}, DWORD{REG_EXPAND_SZ}}) {
      SCOPED_TRACE(type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ");
      ASSERT_TRUE(test_registry::DeleteSettings());
      test_registry::PutValue(test_registry::SectionKey(manager_settings::kCoreSection),
                              manager_settings::kPathValue, type, stored + '\0');
      test_registry::PutValue(test_registry::SectionKey(manager_settings::kListenerSection),
                              "Modem", REG_SZ, stored + '\0');
      testing::internal::CaptureStdout();
      blctl::RunDoctor();
      std::string out = testing::internal::GetCapturedStdout();
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.back(), '\n');
      size_t lines = 0;
      for (size_t start = 0; start < out.size(); start = out.find('\n', start) + 1, ++lines) {
        std::string line = out.substr(start, out.find('\n', start) - start);
        bool doctors = line.rfind("ok      ", 0) == 0 || line.rfind("problem ", 0) == 0 ||
                       line.rfind("note    ", 0) == 0 ||
                       (line.rfind("        hint: ", 0) == 0 && !Contains(line, "Software\\x")) ||
                       line.rfind("1 problem", 0) == 0 || line.rfind("2 problems", 0) == 0;
        EXPECT_TRUE(doctors) << line;
        for (unsigned char byte : line) {
          EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << line;
        }
      }
      EXPECT_GT(lines, 5u);
      EXPECT_TRUE(Contains(out, stored == forged ? "\\r\\n" : "\\x1B[2K\\r\\x1B[1A")) << out;
    }
  }
  EXPECT_TRUE(test_registry::DeleteSettings());
}

// doctor counts a stored path as too long exactly where the library refuses it: 512 bytes are
// read (a text of 511 characters and its zero, or 512 without one), 513 are not.
TEST_F(BlctlDoctor, APathIsTooLongWhereTheLibraryRefusesIt) {
  struct Case {
    std::string data;
    bool tooLong;
  };
  const Case cases[] = {
      {std::string(511, 'p') + '\0', false},
      {std::string(512, 'p'), false},
      {std::string(512, 'p') + '\0', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    ASSERT_TRUE(test_registry::DeleteSettings());
    test_registry::PutValue(test_registry::SectionKey(manager_settings::kCoreSection),
                            manager_settings::kPathValue, REG_SZ, c.data);
    testing::internal::CaptureStdout();
    blctl::RunDoctor();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Contains(out, "bytes stored: at most 511 and the terminating zero fit"), c.tooLong)
        << out;
  }
  EXPECT_TRUE(test_registry::DeleteSettings());
}

// A manager's program named in a line goes through the printer too.
TEST(BlctlOutsideText, AManagersProgramIsShownThroughThePrinter) {
  manager_processes::ManagerWindow manager{reinterpret_cast<HWND>(1), 7, "C:\\a\r\nb\x1B[2K.exe"};
  EXPECT_EQ(blctl::ManagerText(manager), "pid 7, C:\\a\\r\\nb\\x1B[2K.exe");
}

// Every JSON object blctl prints goes out through one writer: DEL and the C1 controls escaped in
// keys and values, at any depth, beside the C0 controls; other non-ASCII text as UTF-8; numbers,
// booleans and null as they were; and the line reads back as the object.
TEST(BlctlOutsideText, JsonCarriesNoRawDelOrC1) {
  blctl::Json object = blctl::Json::object();
  object["program"] =
      "C:\\a\x7F"
      "b\xC2\x9D"
      "c\xC2\x9B[2J\n\xC3\xA9\xE4\xB8\xAD.exe";
  object["k\x7F"] = blctl::Json::array({1, -2, 3.5, true, nullptr, "\xC2\x85"});
  object["manager"] = {{"pid", 7}, {"program", "\x7F"}};
  testing::internal::CaptureStdout();
  blctl::out::Object(object);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "{\"program\":\"C:\\\\a\\u007fb\\u009dc\\u009b[2J\\n\xC3\xA9\xE4\xB8\xAD.exe\","
            "\"k\\u007f\":[1,-2,3.5,true,null,\"\\u0085\"],"
            "\"manager\":{\"pid\":7,\"program\":\"\\u007f\"}}\n");
  EXPECT_EQ(json::parse(out, nullptr, false), json::parse(object.dump(), nullptr, false));
}

}  // namespace
