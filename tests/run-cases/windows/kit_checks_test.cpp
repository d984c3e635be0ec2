// The kit's checks of what must not happen, of order and of counts, and of the files a program
// leaves, each passing and failing with the message it gives; the journal of a kept case against
// its log, and its path in the JUnit file; each typed form of a setting as the registry holds it
// once the kit has stored it, with what BLAPI reads of it.
#include "kit_runner.h"
#include "support/case_name.h"
#include "support/reference_manager_process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using KitChecksTest = KitTest;

// One case of the checks' file and what the kit must print of it.
struct CheckCase {
  const char* section;  // the case as the file has it, from its [name] on
  std::vector<const char*> printed;
};

// start-stop leaves a log of: start, setting (NOTE, LOG), switches, window-created, message
// cmd=0 ..., message cmd=1, close, window-destroyed, exit code=0.
const CheckCase kCheckCases[] = {
    {"[passes]\nrefmgr.NOTE = a cmd=5 b\nargs = start-stop\nexpect.exit = 0\n"
     "expect.no-output = BL_ERR && already\n"
     // cmd=10 and a reply cut short are not cmd=1 and the reply; the cmd=5 of a setting's text is
     // no field of its line.
     "expect.no-log = toggle && message cmd=10 && setting cmd=5 && message reply=0x0BEC5AC && "
     "exit code=3\n"
     "expect.log.sequence = window-created && message cmd=0 && message cmd=1 && window-destroyed "
     "&& exit code=0\n"
     "expect.log.once = message cmd=1 && window-created && "
     "setting name=BLAPI_REFMGR_NOTE value=[a cmd=5 b]\n"
     "expect.log.count = 2 message && 1 message cmd=1 && 0 toggle && 1 exit code=0\n"
     "expect.file = {case}\\output.txt\nexpect.no-file = {case}\\made.txt\n",
     {"PASS passes ("}},
    {"[makes a file]\nargs = touch {case}\\made.txt\nexpect.exit = 0\n"
     "expect.file = {case}\\made.txt\nexpect.no-file = {case}\\other.txt\n",
     {"PASS makes a file ("}},
    // The manager the kit starts for manager = running says by=kit, one the program starts
    // by=program; a plain start matches either.
    {"[kit start]\nmanager = running\nargs = start-stop\n"
     "expect.log.once = start && start by=kit\nexpect.no-log = start by=program\n",
     {"PASS kit start ("}},
    {"[program start]\nargs = start-stop\n"
     "expect.log.once = start && start by=program\nexpect.no-log = start by=kit\n",
     {"PASS program start ("}},
    {"[kit start fails]\nmanager = running\nargs = start-stop\nexpect.no-log = start by=kit\n",
     {"FAIL kit start fails: expect.no-log: \"start by=kit\" is in the log:\n      1: start pid=",
      " by=kit command-line=[\""}},
    {"[no-output fails]\nargs = start-stop\nexpect.no-output = stop: BL_OK\n",
     {"FAIL no-output fails: expect.no-output: the output has \"stop: BL_OK\", in line 3:\n"
      "      stop: BL_OK\n"}},
    {"[no-log fails]\nargs = start-stop\nexpect.no-log = message cmd=1\n",
     {"FAIL no-log fails: expect.no-log: \"message cmd=1\" is in the log:\n      ",
      ": message pid=", " cmd=1 lparam=0x00000000 reply=0x0BEC5ACE\n"}},
    {"[sequence fails]\nargs = start-stop\n"
     "expect.log.sequence = window-created && window-destroyed && message cmd=1\n",
     {"FAIL sequence fails: expect.log.sequence: \"message cmd=1\" (item 3 of 3) is in no line "
      "after line ",
      ", where \"window-destroyed\" is; the lines from there:\n      ", ": window-destroyed pid=",
      ": exit pid=", " code=0\n    no line of event \"message\" after it\n"}},
    {"[sequence lacks its first]\nargs = start-stop\nexpect.log.sequence = toggle && exit\n",
     {"FAIL sequence lacks its first: expect.log.sequence: \"toggle\" (item 1 of 2) is in no "
      "line; no line of event \"toggle\"\n"}},
    {"[once fails twice]\nargs = start-stop\nexpect.log.once = close && message\n",
     {"FAIL once fails twice: expect.log.once: \"message\" is in ", " lines:\n      ",
      " cmd=0 lparam=", " cmd=1 lparam="}},
    {"[once fails never]\nargs = start-stop\nexpect.log.once = message cmd=7\n",
     {"FAIL once fails never: expect.log.once: \"message cmd=7\" is in no line; the lines of "
      "event \"message\":\n      "}},
    {"[count fails more]\nargs = start-stop\nexpect.log.count = 1 message\n",
     {"FAIL count fails more: expect.log.count: \"message\" is in 2 lines, not 1:\n      ",
      " cmd=0 lparam=", " cmd=1 lparam="}},
    {"[count fails fewer]\nargs = start-stop\nexpect.log.count = 3 message cmd=1\n",
     {"FAIL count fails fewer: expect.log.count: \"message cmd=1\" is in 1 line, not 3:\n      ",
      " cmd=1 lparam="}},
    {"[count fails none]\nargs = start-stop\nexpect.log.count = 2 message cmd=7\n",
     {"FAIL count fails none: expect.log.count: \"message cmd=7\" is in no line, not 2; the "
      "lines of event \"message\":\n      "}},
    {"[file fails]\nargs = exit 0\nexpect.file = {case}\\missing.txt\n",
     {"FAIL file fails: expect.file: \"", "\\file_fails\\missing.txt\" does not exist"}},
    {"[no-file fails]\nargs = exit 0\nexpect.no-file = {case}\\output.txt\n",
     {"FAIL no-file fails: expect.no-file: \"", "\\no-file_fails\\output.txt\" exists"}},
};

TEST_F(KitChecksTest, EachKeyPassesAndFailsWithTheItemAndTheLines) {
  std::string file;
  for (const CheckCase& entry : kCheckCases) {
    file += entry.section;
  }
  KitRun run = RunKit({Cases(file), "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  for (const CheckCase& entry : kCheckCases) {
    for (const char* text : entry.printed) {
      EXPECT_TRUE(Contains(run.output, text)) << "expected: " << text << "\nin:\n" << run.output;
    }
  }
  EXPECT_TRUE(Contains(run.output, "\n4 passed, 12 failed\n")) << run.output;
}

// Scenarios across a restart, told apart by refmgr.SCOPE: the quit refused once (A) is refused
// again by a restarted manager that counts from 1 (process, the usual), not by one that behaves
// well (first) or goes on counting (case); the quits refused after the first (B) only where the
// count goes on across the restart (case).
TEST_F(KitChecksTest, ScopeChoosesTheManagerProcessesAMisbehaviourSpans) {
  // The quit refused once, then a restart: the last stop's result.
  auto refusedOnce = [](const char* scope, const char* last) {
    return std::string(scope) +
           "refmgr.QUIT = refuse\nrefmgr.QUIT_TIMES = 1\nargs = do start stop stop start stop\n"
           "expect.output = 2 stop: BL_ERR_STOP_FAILED && 3 stop: BL_OK && 4 start: BL_OK && "
           "5 stop: " +
           last + "\nexpect.log.count = 2 start by=program\n";
  };
  // Every quit after the first refused, a restart after the first.
  auto refusedAfterOne = [](const char* scope, const char* last) {
    return std::string(scope) +
           "refmgr.QUIT = refuse\nrefmgr.QUIT_AFTER = 1\nargs = do start stop start stop\n"
           "expect.output = 2 stop: BL_OK && 3 start: BL_OK && 4 stop: " +
           last + "\n";
  };
  const char kOk[] = "BL_OK";
  const char kFailed[] = "BL_ERR_STOP_FAILED";
  std::string file =
      "[a process]\n" + refusedOnce("", kFailed) + "expect.no-log = scope\n" + "[a first]\n" +
      refusedOnce("refmgr.SCOPE = first\n", kOk) +
      "expect.log.sequence = scope scope=first earlier-starts=0 misbehaves=yes && "
      "message cmd=1 reply=0x00000000 && scope scope=first earlier-starts=1 misbehaves=no\n" +
      "[a case]\n" + refusedOnce("refmgr.SCOPE = case\n", kOk) +
      "expect.log.once = scope scope=case earlier-starts=1\n" + "[b process]\n" +
      refusedAfterOne("", kOk) + "[b first]\n" + refusedAfterOne("refmgr.SCOPE = first\n", kOk) +
      "[b case]\n" + refusedAfterOne("refmgr.SCOPE = case\n", kFailed) +
      // Fails: the restarted manager of a case scope goes on counting.
      "[b case fails]\n" + refusedAfterOne("refmgr.SCOPE = case\n", kOk) +
      "[bad scope]\nmanager = running\nrefmgr.SCOPE = all\nargs = exit 0\n"
      "expect.log.once = setting name=BLAPI_REFMGR_SCOPE understood=no\nexpect.no-log = scope\n";
  KitRun run = RunKit({Cases(file), "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  for (const char* name :
       {"a process", "a first", "a case", "b process", "b first", "b case", "bad scope"}) {
    EXPECT_TRUE(Contains(run.output, std::string("PASS ") + name + " (")) << name << "\n"
                                                                          << run.output;
  }
  EXPECT_TRUE(Contains(run.output, "FAIL b case fails: output lacks \"4 stop: BL_OK\"\n"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "    | 4 stop: BL_ERR_STOP_FAILED\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "\n7 passed, 1 failed\n")) << run.output;
}

// The journal's lines are the log's, in order, each with its event, pid and fields; ms is the
// line's qpc in milliseconds from one moment (the case's start), never before it.
TEST_F(KitChecksTest, JournalHoldsTheLogAsDataAndTheJunitFileNamesIt) {
  // Kept in this program's working folder, for the journal example that runs after it.
  std::string keep = "run-cases-journal";
  KitRun run = RunKit({Cases("[quit]\nrefmgr.NOTE = a \"quoted\" \\ text\nargs = start-stop\n"),
                       "--keep", keep, "--junit", "run-cases-journal.xml", "--", ClientPath()});
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  std::vector<ManagerLogLine> log = ReadManagerLog(keep + "\\quit\\manager.log");
  nlohmann::json journal =
      nlohmann::json::parse(ReadTextFile(keep + "\\quit\\journal.json"), nullptr, false);
  ASSERT_TRUE(journal.is_array()) << ReadTextFile(keep + "\\quit\\journal.json");
  ASSERT_EQ(journal.size(), log.size());
  ASSERT_GT(log.size(), 5u);
  double frequency = std::stod(log[0].Field("frequency"));
  double firstQpc = static_cast<double>(log[0].Qpc());
  double firstMs = journal[0]["ms"].get<double>();
  EXPECT_GE(firstMs, 0.0);
  for (size_t i = 0; i < log.size(); ++i) {
    const nlohmann::json& line = journal[i];
    EXPECT_EQ(line["event"], log[i].event) << i;
    EXPECT_EQ(line["pid"].get<DWORD>(), log[i].Pid()) << i;
    double ms = (static_cast<double>(log[i].Qpc()) - firstQpc) * 1000.0 / frequency + firstMs;
    EXPECT_NEAR(line["ms"].get<double>(), ms, 0.01) << i;
    // Every field of the line by its name, a string as the log has it; nothing else.
    EXPECT_EQ(line.size(), log[i].fields.size() + 2) << line.dump();
    for (const auto& field : log[i].fields) {
      if (field.first != "pid") {
        EXPECT_EQ(line[field.first], field.second) << line.dump();
      }
    }
  }
  bool noted = false;
  for (const nlohmann::json& line : journal) {
    noted = noted || (line["event"] == "setting" && line["name"] == "BLAPI_REFMGR_NOTE" &&
                      line["value"] == "a \"quoted\" \\ text");
  }
  EXPECT_TRUE(noted) << journal.dump();
  // The case's manager was the program's: its start says so.
  EXPECT_EQ(journal[0]["by"], "program") << journal.dump();
  std::string xml = ReadTextFile("run-cases-journal.xml");
  EXPECT_TRUE(Contains(xml, "<property name=\"journal\" value=\"")) << xml;
  EXPECT_TRUE(Contains(xml, "\\run-cases-journal\\quit\\journal.json\"/>")) << xml;

  // Without --keep nothing is kept, and the JUnit file names no journal.
  KitRun unkept = RunKit(
      {Cases("[quit]\nargs = exit 0\n"), "--junit", "run-cases-unkept.xml", "--", ClientPath()});
  EXPECT_EQ(unkept.exitCode, 0u) << unkept.output;
  EXPECT_FALSE(Contains(ReadTextFile("run-cases-unkept.xml"), "<property")) << unkept.output;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  return hex;
}

// A typed setting in a case: the line of the case file, the value as the registry then holds it
// (read by the client with RegQueryValueExA), and what BLAPI reads of it, with the last error.
struct TypedSetting {
  const char* name;
  std::string key;    // "listener.Local = ..." or "path = ..."
  std::string held;   // "Local type=4 bytes=000000"
  std::string blapi;  // "read Local: BL_OK state=0 error=0" or "start: ... error=..."
};

std::vector<TypedSetting> TypedSettings() {
  std::string manager = ProgramFolder() + "reference-manager.exe";
  std::string held = "BrimletPath type=1 bytes=" + Hex(manager + '\0');
  std::string expandedHeld = "BrimletPath type=2 bytes=" + Hex(manager + '\0');
  const std::string noPath = "start: BL_ERR_NO_PATH error=1630";
  // Local's default is 1: a value of 0 read as 1 is a value BLAPI does not take.
  return {
      {"dword", "listener.Local = dword:0", "Local type=4 bytes=00000000",
       "read Local: BL_OK state=0 error=0"},
      {"dword_max", "listener.Modem = dword:0xFFFFFFFF", "Modem type=4 bytes=ffffffff",
       "read Modem: BL_OK state=4294967295 error=0"},
      {"text", "listener.Local = text:0", "Local type=1 bytes=3000",
       "read Local: BL_OK state=0 error=0"},
      {"expand", "listener.Local = expand:0", "Local type=2 bytes=3000",
       "read Local: BL_OK state=1 error=0"},
      {"dword_3_bytes", "listener.Local = hex:4:00,00,00", "Local type=4 bytes=000000",
       "read Local: BL_OK state=0 error=0"},
      {"dword_1_byte", "listener.Local = hex:4:00", "Local type=4 bytes=00",
       "read Local: BL_OK state=0 error=0"},
      {"dword_no_bytes",
       "listener.Local = hex:4:", "Local type=4 bytes=", "read Local: BL_OK state=0 error=0"},
      {"dword_5_bytes", "listener.Local = hex:4:00 00 00 00 00", "Local type=4 bytes=0000000000",
       "read Local: BL_OK state=1 error=0"},
      {"binary", "listener.Local = hex:3:00", "Local type=3 bytes=00",
       "read Local: BL_OK state=1 error=0"},
      {"multi_text", "listener.Local = hex:7:30,00,00", "Local type=7 bytes=300000",
       "read Local: BL_OK state=1 error=0"},
      {"text_unterminated", "listener.Local = hex:1:30", "Local type=1 bytes=30",
       "read Local: BL_OK state=0 error=0"},
      {"qword", "listener.Local = hex:0xB:0000000000000000", "Local type=11 bytes=0000000000000000",
       "read Local: BL_OK state=1 error=0"},
      {"path_text", "path = text:" + manager, held, "start: BL_OK error=0"},
      {"path_expand", "path = expand:{kit}\\reference-manager.exe", expandedHeld, noPath},
      {"path_dword", "path = dword:7", "BrimletPath type=4 bytes=07000000", noPath},
      {"path_binary", "path = hex:3:41,42,43", "BrimletPath type=3 bytes=414243", noPath},
      {"path_multi_text", "path = hex:7:41,00,42,00,00", "BrimletPath type=7 bytes=4100420000",
       noPath},
      {"path_unterminated", "path = hex:1:41,42", "BrimletPath type=1 bytes=4142",
       "start: BL_ERR_LAUNCH_FAILED error=2"},
  };
}

// Each case stores its value, the client prints it as the registry holds it and what BLAPI reads;
// a listener's case also expects the same typed value back, which the kit compares byte for byte.
TEST_F(KitChecksTest, EachTypedFormIsStoredExactly) {
  std::string file;
  for (const TypedSetting& setting : TypedSettings()) {
    file += std::string("[") + setting.name + "]\n" + setting.key + "\nargs = typed\n";
    if (setting.key.compare(0, 9, "listener.") == 0) {
      file += "expect." + setting.key + "\n";
    }
  }
  std::string keep = folder_ + "\\kept";
  KitRun run = RunKit({Cases(file), "--keep", keep, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  for (const TypedSetting& setting : TypedSettings()) {
    std::string output = ReadTextFile(keep + "\\" + setting.name + "\\output.txt");
    std::string lines;
    for (char c : output) {
      lines += c == '\r' ? "" : std::string(1, c);
    }
    EXPECT_TRUE(Contains(lines, setting.held + "\n")) << setting.name << ":\n" << lines;
    EXPECT_TRUE(Contains(lines, setting.blapi + "\n")) << setting.name << ":\n" << lines;
  }
}

// An expected typed value that differs is a failure that shows both in the case file's form.
TEST_F(KitChecksTest, TypedExpectationThatDiffersShowsBoth) {
  KitRun run = RunKit({Cases("[differs]\nlistener.Local = hex:4:01,00,00\nargs = exit 0\n"
                             "expect.listener.Local = dword:1\n"),
                       "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_TRUE(
      Contains(run.output, "FAIL differs: expected listener Local 1, found hex:4:01,00,00\n"))
      << run.output;
}

}  // namespace
