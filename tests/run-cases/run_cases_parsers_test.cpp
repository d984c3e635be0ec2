// The case runner's parsers, parted from the Windows calls under them and tested on every build:
// the manager's log lines and the items of the log checks, the quoting of the program's command
// line, the run record's text written and read back (and refused when damaged), and the keys of a
// case (each read and checked, the message of an unknown one, and the guide's table of them).
#include "case_keys.h"
#include "journal.h"
#include "junit_report.h"
#include "log_lines.h"
#include "program_line.h"
#include "record_text.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace run_cases;

// --- The manager's log -------------------------------------------------------------------------

TEST(LogLines, EachLineSplitIntoItsEventAndFieldsInOrder) {
  std::vector<LogLine> lines = ParseLog(
      "started pid=4 qpc=100 frequency=1000\r\n"
      "\n"
      "message pid=4 qpc=120 cmd=1 reply=0x00000001\n"
      "setting pid=4 qpc=130 name=BLAPI_REFMGR_X value=[a cmd=5 b] c]\n"
      "odd\n"
      "cut pid=4 qpc");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].number, 1u);
  EXPECT_EQ(lines[0].text, "started pid=4 qpc=100 frequency=1000");  // carriage return gone
  EXPECT_EQ(lines[0].event, "started");
  EXPECT_EQ(lines[0].fields, (LogFields{{"pid", "4"}, {"qpc", "100"}, {"frequency", "1000"}}));
  EXPECT_EQ(lines[1].number, 3u);  // the empty line is left out, and still counted
  ASSERT_NE(lines[1].Field("reply"), nullptr);
  EXPECT_EQ(*lines[1].Field("reply"), "0x00000001");
  EXPECT_EQ(lines[1].Field("absent"), nullptr);
  // A bracketed value runs to the line's last ']', blanks and '=' and all.
  EXPECT_EQ(lines[2].fields.back(), (std::pair<std::string, std::string>{"value", "a cmd=5 b] c"}));
  EXPECT_EQ(lines[3].event, "odd");
  EXPECT_TRUE(lines[3].fields.empty());
  // A line the manager did not write whole keeps the fields read before the break.
  EXPECT_EQ(lines[4].fields, (LogFields{{"pid", "4"}}));
}

TEST(LogLines, ItemsMatchAFieldOnlyWithExactlyItsValue) {
  const LogLine line = ParseLog("message pid=4 cmd=10 value=[cmd=1]\n")[0];
  struct Row {
    const char* item;
    bool parsed;
    bool matches;
  };
  const Row rows[] = {
      {"message", true, true},
      {"message cmd=10", true, true},
      {"  message   cmd=10  ", true, true},
      {"message cmd=1", true, false},  // cmd=1 is not cmd=10
      {"message cmd=10 pid=5", true, false},
      {"message value=[cmd=1]", true, true},
      {"message nothing=1", true, false},  // a field inside a bracketed value is none of the line's
      {"toggle", true, false},
      {"message cmd", false, false},  // a word without '='
      {"message =1", false, false},   // an empty name
      {"cmd=1", false, false},        // no event
      {"   ", false, false},
  };
  for (const Row& row : rows) {
    LogItem item;
    bool parsed = ParseLogItem(row.item, &item);
    EXPECT_EQ(parsed, row.parsed) << row.item;
    if (parsed) {
      EXPECT_EQ(item.text, row.item);
      EXPECT_EQ(Matches(line, item), row.matches) << row.item;
    }
  }
}

// --- The program's command line ----------------------------------------------------------------

// The words of a command line after the program's, split by the C run-time's rules: 2n
// backslashes before a quote are n and the quote delimits, 2n+1 are n and a literal quote, others
// are literal; a blank or tab outside quotes ends a word.
std::vector<std::wstring> SplitAsTheRunTimeDoes(const std::wstring& line) {
  std::vector<std::wstring> words;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) {
      ++i;
    }
    if (i == line.size()) {
      return words;
    }
    std::wstring word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == L'"') {
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(backslashes, L'\\');
        if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
          word += line[i++];
        }
      }
    }
    words.push_back(word);
  }
}

TEST(ProgramLine, EachWordQuotedOnlyWhereItMustBe) {
  struct Row {
    const wchar_t* word;
    const wchar_t* quoted;
  };
  const Row rows[] = {
      {L"plain", L"plain"},
      {L"C:\\My Files\\a.txt", L"\"C:\\My Files\\a.txt\""},
      {L"", L"\"\""},
      {L"tab\there", L"\"tab\there\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\b", L"a\\b"},          // backslashes without a quote stay as they are
      {L"end\\ ", L"\"end\\ \""},  // ... also inside quotes
      {L"folder\\", L"folder\\"},
      {L"my folder\\", L"\"my folder\\\\\""},  // doubled before the closing quote
      {L"a\\\"b", L"\"a\\\\\\\"b\""},          // a backslash then a quote: 2n+1 before it
  };
  for (const Row& row : rows) {
    EXPECT_EQ(QuoteArgument(row.word), row.quoted);
  }
}

// The words as narrow text, each character by its code, for comparing and for the failure's
// message (valgrind takes the vectorised wide compare for a read past the text).
std::vector<std::string> Shown(const std::vector<std::wstring>& words) {
  std::vector<std::string> shown;
  for (const std::wstring& word : words) {
    std::string text;
    for (wchar_t c : word) {
      text += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                    : "<" + std::to_string(static_cast<unsigned long>(c)) + ">";
    }
    shown.push_back(text);
  }
  return shown;
}

TEST(ProgramLine, TheRunTimeSplitsTheLineIntoTheSameWords) {
  const std::vector<std::wstring> words = {L"C:\\Program Files\\client.exe",
                                           L"",
                                           L"a b",
                                           L"\"",
                                           L"\\\"",
                                           L"x\\\\",
                                           L"trail\\",
                                           L"two  blanks",
                                           L"\\\\server\\share\\",
                                           L"tab\tand\nline",
                                           L"\u00e9\u4e2d"};
  std::wstring line = ProgramLine(words);
  std::vector<std::wstring> program(1, words[0]);
  EXPECT_EQ(line.substr(0, QuoteArgument(words[0]).size()), QuoteArgument(words[0]));
  std::vector<std::wstring> split =
      SplitAsTheRunTimeDoes(line.substr(QuoteArgument(words[0]).size()));
  EXPECT_EQ(Shown(split), Shown(std::vector<std::wstring>(words.begin() + 1, words.end())));
  EXPECT_EQ(ProgramLine(program), L"\"C:\\Program Files\\client.exe\"");
  EXPECT_EQ(ProgramLine({}), L"");
}

// --- The run record's text ---------------------------------------------------------------------

const std::vector<SettingName> kSettings = {
    {"Core", "BrimletPath"}, {"Listeners", "Local"}, {"Listeners", "Modem"}};

StoredValue Held(DWORD type, const std::string& bytes) {
  StoredValue value;
  value.present = true;
  value.type = type;
  value.bytes = bytes;
  return value;
}

RunRecord FullRecord() {
  RunRecord record;
  record.kit = {4242, 133000000000000000ull};
  record.started = "2027-01-04 13:39:43 UTC";
  record.caseFile = "C:\\cases\\\xE4\xB8\xAD.ini";  // UTF-8
  record.keysExisted = {{"Software\\Calvora", true}, {"Software\\Calvora\\Tevra", false}};
  record.values = {Held(REG_SZ, std::string("C:\\m\xE9.exe\0", 8)), StoredValue::Absent(),
                   Held(0xFFFFFFFF, std::string("\0\x01\xFF\t\n", 5))};
  record.folders = {"C:\\Temp\\run-cases-4242", "C:\\Temp\\run-cases-4242-2"};
  record.processes = {{100, 133000000000000001ull}, {4294967295u, 0}};
  record.starting = 133000000000000002ull;
  return record;
}

void ExpectSame(const RunRecord& read, const RunRecord& written) {
  EXPECT_EQ(read.version, written.version);
  EXPECT_EQ(read.kit.processId, written.kit.processId);
  EXPECT_EQ(read.kit.created, written.kit.created);
  EXPECT_EQ(read.started, written.started);
  EXPECT_EQ(read.caseFile, written.caseFile);
  EXPECT_EQ(read.keysExisted, written.keysExisted);
  ASSERT_EQ(read.values.size(), written.values.size());
  for (size_t i = 0; i < read.values.size(); ++i) {
    EXPECT_TRUE(read.values[i] == written.values[i]) << i;
    EXPECT_EQ(read.values[i].bytes, written.values[i].bytes) << i;
  }
  EXPECT_EQ(read.folders, written.folders);
  ASSERT_EQ(read.processes.size(), written.processes.size());
  for (size_t i = 0; i < read.processes.size(); ++i) {
    EXPECT_EQ(read.processes[i].processId, written.processes[i].processId);
    EXPECT_EQ(read.processes[i].created, written.processes[i].created);
  }
  EXPECT_EQ(read.starting, written.starting);
}

TEST(RecordText, WhatIsWrittenIsReadBackExactly) {
  RunRecord written = FullRecord();
  std::string problem;
  RunRecord read;
  ASSERT_TRUE(ParseRecord(RecordText(written, kSettings), kSettings, &read, &problem)) << problem;
  ExpectSame(read, written);

  // A record with nothing beside the kit and the values: no folder, process or start.
  RunRecord bare;
  bare.kit = {1, 2};
  bare.values.assign(kSettings.size(), StoredValue::Absent());
  RunRecord bareRead;
  ASSERT_TRUE(ParseRecord(RecordText(bare, kSettings), kSettings, &bareRead, &problem)) << problem;
  ExpectSame(bareRead, bare);
}

TEST(RecordText, AVersionOneRecordIsStillRead) {
  std::string text =
      "run-cases run record 1\nkit\t7\t8\nvalue\tCore\tBrimletPath\t1\t4100\n"
      "value\tListeners\tLocal\tabsent\nvalue\tListeners\tModem\t4\t01000000\n";
  RunRecord read;
  std::string problem;
  ASSERT_TRUE(ParseRecord(text, kSettings, &read, &problem)) << problem;
  EXPECT_EQ(read.version, 1);
  EXPECT_TRUE(read.values[0] == Held(REG_SZ, std::string("A\0", 2)));
  EXPECT_TRUE(read.values[2] == StoredValue::Number(1));
}

TEST(RecordText, ADamagedRecordIsRefusedWithWhatIsWrong) {
  const std::string good = RecordText(FullRecord(), kSettings);
  auto without = [&good](const std::string& line) {
    std::string text = good;
    size_t at = text.find(line);
    return at == std::string::npos ? text : text.erase(at, line.size());
  };
  struct Row {
    std::string text;
    const char* problem;
  };
  const Row rows[] = {
      {"", "not a run record of run-cases"},
      {"run-cases run record 3\n", "not a run record of run-cases"},
      {"something else\n" + good, "not a run record of run-cases"},
      {good + "folder\t\n", "is not understood"},
      {good + "unknown\tline\n", "is not understood"},
      {good + "process\t1\n", "is not understood"},
      {good + "process\t4294967296\t1\n", "is not understood"},  // past a 32-bit id
      {good + "process\t-1\t1\n", "is not understood"},
      {good + "value\tListeners\tLocal\tabsent\n", "is not understood"},    // given twice
      {good + "value\tListeners\tNetwork\tabsent\n", "is not understood"},  // not a setting held
      {good + "value\tCore\tBrimletPath\t1\t4\n", "is not understood"},     // an odd digit
      {good + "value\tCore\tBrimletPath\t1\tzz\n", "is not understood"},
      {without("value\tListeners\tLocal\tabsent\n"), "it lacks the value Listeners\\Local"},
      {without("kit\t4242\t133000000000000000\n"), "it lacks the kit's process"},
      {"run-cases run record 1\nkit\t1\t2\nstarting\t5\n", "is not understood"},  // not in 1
  };
  for (const Row& row : rows) {
    RunRecord read;
    std::string problem;
    EXPECT_FALSE(ParseRecord(row.text, kSettings, &read, &problem)) << row.text;
    EXPECT_NE(problem.find(row.problem), std::string::npos) << row.text << "\n" << problem;
  }
}

// --- The keys of a case ------------------------------------------------------------------------

TEST(CaseKeys, TheUnknownKeysMessageNamesEveryKeyOfTheTable) {
  Case entry;
  entry.name = "a case";
  std::string error;
  EXPECT_FALSE(ApplyCaseKey(&entry, "expect.outptu", "x", &error));
  EXPECT_EQ(
      error,
      "[a case] expect.outptu: not a key of a case (manager, path, args, timeout, wait, "
      "run.NAME.program|args|timeout|wait|after-failure|expect.exit|expect.output|"
      "expect.no-output, refmgr.NAME, listener.Local|Modem|Network, expect.exit, expect.output, "
      "expect.no-output, "
      "expect.log, expect.no-log, expect.log.sequence, expect.log.once, expect.log.count, "
      "expect.file, expect.no-file, expect.listener.Local|Modem|Network)");
  for (const char* key : {"listener.Fax", "expect.listener.", "refmgr.", "listener", "run"}) {
    EXPECT_FALSE(ApplyCaseKey(&entry, key, "1", &error)) << key;
    EXPECT_NE(error.find("not a key of a case ("), std::string::npos) << key;
  }
}

TEST(CaseKeys, EachKeyReadAndCheckedWithoutRegardToCase) {
  Case entry;
  entry.name = "c";
  std::string error;
  EXPECT_TRUE(ApplyCaseKey(&entry, "MANAGER", "Running", &error)) << error;
  EXPECT_TRUE(entry.managerRunning);
  EXPECT_TRUE(ApplyCaseKey(&entry, "Timeout", "0x10", &error)) << error;
  EXPECT_EQ(entry.timeoutSeconds, 16u);
  EXPECT_TRUE(ApplyCaseKey(&entry, "refmgr.Quit", "refuse", &error)) << error;
  ASSERT_EQ(entry.managerVariables.size(), 1u);
  EXPECT_EQ(entry.managerVariables[0], (std::pair<std::string, std::string>{"Quit", "refuse"}));
  EXPECT_TRUE(ApplyCaseKey(&entry, "listener.modem", "hex:4:01,00", &error)) << error;
  EXPECT_TRUE(entry.listeners[1].value == Held(REG_DWORD, std::string("\x01\x00", 2)));
  EXPECT_TRUE(ApplyCaseKey(&entry, "expect.listener.Network", "none", &error)) << error;
  EXPECT_TRUE(entry.checksListener[2]);
  EXPECT_FALSE(entry.checksListener[1]);
  EXPECT_TRUE(ApplyCaseKey(&entry, "expect.log.once", "message cmd=1 && toggle", &error)) << error;
  EXPECT_EQ(entry.logOnce.size(), 2u);
  EXPECT_TRUE(ApplyCaseKey(&entry, "expect.log.count", "2 message cmd=1 && 0x0 toggle", &error))
      << error;
  ASSERT_EQ(entry.logCount.size(), 2u);
  EXPECT_EQ(entry.logCount[0].count, 2u);
  EXPECT_EQ(entry.logCount[0].item.text, "message cmd=1");
  EXPECT_EQ(entry.logCount[0].item.fields.size(), 1u);
  EXPECT_EQ(entry.logCount[1].count, 0u);
  EXPECT_EQ(entry.logCount[1].item.event, "toggle");
  EXPECT_TRUE(ApplyCaseKey(&entry, "path", "expand:{kit}\\m.exe", &error)) << error;
  EXPECT_EQ(entry.path, PathChoice::kTyped);
  EXPECT_TRUE(entry.typedPath.For("C:\\kit").bytes == std::string("C:\\kit\\m.exe\0", 13));

  struct Row {
    const char* key;
    const char* value;
    const char* error;
  };
  const Row rows[] = {
      {"manager", "started", "[c] manager: \"started\" is neither stopped nor running"},
      {"timeout", "0", "[c] timeout: \"0\" is not a number of seconds from 1 to 86400"},
      {"timeout", "ten", "[c] timeout: \"ten\" is not a number of seconds"},
      {"expect.exit", "-1",
       "[c] expect.exit: \"-1\" is not an exit status, decimal or 0x hexadecimal"},
      {"refmgr.log", "x",
       "[c] refmgr.log: is the kit's own: it sets BLAPI_REFMGR_LOG for every case and tells the "
       "program the path in BLAPI_CASE_LOG"},
      {"listener.Local", "yes",
       "[c] listener.Local: \"yes\" is none of 0, 1 (a number), none, text:VALUE, expand:VALUE, "
       "dword:N, hex:TYPE:BYTES"},
      {"expect.no-output", "a &&  && b",
       "[c] expect.no-output: \"a &&  && b\" has an empty text (items are separated by \" && \")"},
      {"expect.file", "",
       "[c] expect.file: \"\" has an empty path (items are separated by \" && \")"},
      {"expect.no-log", "cmd=1",
       "[c] expect.no-log: \"cmd=1\" is not an event with fields (event name=value ...; items are "
       "separated by \" && \")"},
      {"expect.log.count", "message cmd=1",
       "[c] expect.log.count: \"message cmd=1\" is not a count and an event with fields (N event "
       "name=value ...; items are separated by \" && \")"},
      {"expect.log.count", "2",
       "[c] expect.log.count: \"2\" is not a count and an event with fields (N event name=value "
       "...; items are separated by \" && \")"},
      {"expect.log.count", "2 cmd=1",
       "[c] expect.log.count: \"2 cmd=1\" is not a count and an event with fields (N event "
       "name=value ...; items are separated by \" && \")"},
      {"path", "", "[c] path: empty: reference, none, missing, folder, a typed value or a path"},
      {"path", "dword:x",
       "[c] path: \"dword:x\" is not a typed value (text:VALUE, expand:VALUE, dword:N, "
       "hex:TYPE:BYTES)"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(ApplyCaseKey(&entry, row.key, row.value, &error)) << row.key;
    EXPECT_EQ(error, row.error);
  }
}

// run.NAME.KEY: the programs in the order their names first come (without regard to case), each
// key of a program read as the case's own, and the case's own refused beside them.
TEST(CaseKeys, ProgramsOfTheirOwnInTheOrderTheyFirstCome) {
  Case entry;
  entry.name = "c";
  std::string error;
  EXPECT_TRUE(entry.RunsCommandLineProgram());
  ASSERT_EQ(entry.Programs().size(), 1u);
  EXPECT_EQ(entry.Programs()[0].name, "");
  const std::pair<const char*, const char*> keys[] = {
      {"run.Install.program", "{case}\\setup.exe"},
      {"run.uninstall-2.args", "/S"},
      {"RUN.install.Expect.Exit", "0x3"},
      {"run.uninstall-2.wait", "Job"},
      {"run.install.after-failure", "go-on"},
      {"run.install.timeout", "20"},
      {"run.uninstall-2.expect.no-output", "a && b"},
  };
  for (const auto& key : keys) {
    EXPECT_TRUE(ApplyCaseKey(&entry, key.first, key.second, &error)) << error;
  }
  EXPECT_TRUE(FinishCaseKeys(&entry, &error)) << error;
  std::vector<CaseProgram> programs = entry.Programs();
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0].name, "Install");
  EXPECT_EQ(programs[0].program, "{case}\\setup.exe");
  EXPECT_TRUE(programs[0].checksExit);
  EXPECT_EQ(programs[0].expectedExit, 3u);
  EXPECT_TRUE(programs[0].goesOnAfterFailure);
  EXPECT_EQ(programs[0].timeoutSeconds, 20u);
  EXPECT_FALSE(programs[0].waitsForJob);
  EXPECT_EQ(programs[1].name, "uninstall-2");
  EXPECT_EQ(programs[1].program, "");
  EXPECT_EQ(programs[1].args, "/S");
  EXPECT_TRUE(programs[1].waitsForJob);
  EXPECT_EQ(programs[1].timeoutSeconds, 0u);  // the case's
  EXPECT_EQ(programs[1].forbiddenOutput, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(entry.RunsCommandLineProgram());  // uninstall-2 names no program
  EXPECT_TRUE(ApplyCaseKey(&entry, "run.uninstall-2.program", "u.exe", &error)) << error;
  EXPECT_FALSE(entry.RunsCommandLineProgram());

  // The case's own keys of its one program go to it, and are refused beside run.NAME.
  Case own;
  own.name = "o";
  EXPECT_TRUE(ApplyCaseKey(&own, "wait", "job", &error)) << error;
  EXPECT_TRUE(ApplyCaseKey(&own, "expect.exit", "2", &error)) << error;
  EXPECT_TRUE(FinishCaseKeys(&own, &error)) << error;
  ASSERT_EQ(own.Programs().size(), 1u);
  EXPECT_TRUE(own.Programs()[0].waitsForJob);
  EXPECT_EQ(own.Programs()[0].expectedExit, 2u);
  EXPECT_TRUE(ApplyCaseKey(&own, "run.x.args", "a", &error)) << error;
  EXPECT_FALSE(FinishCaseKeys(&own, &error));
  EXPECT_EQ(error,
            "[o] wait: the case runs its programs by run.NAME. keys; give it as run.x.wait (or for "
            "another of them)");

  struct Row {
    const char* key;
    const char* value;
    const char* error;
  };
  const Row rows[] = {
      {"run.a", "x",
       "[c] run.a: not a key of a program (run.NAME.KEY, KEY one of program, args, timeout, "
       "wait, after-failure, expect.exit, expect.output, expect.no-output)"},
      {"run.a.manager", "running",
       "[c] run.a.manager: not a key of a program (run.NAME.KEY, KEY one of program, args, "
       "timeout, wait, after-failure, expect.exit, expect.output, expect.no-output)"},
      {"run..args", "x",
       "[c] run..args: \"\" is not a program's name (1 to 32 letters, digits, \"_\" or \"-\")"},
      {"run.a b.args", "x",
       "[c] run.a b.args: \"a b\" is not a program's name (1 to 32 letters, digits, \"_\" or "
       "\"-\")"},
      {"run.abcdefghijabcdefghijabcdefghijabc.args", "x",
       "[c] run.abcdefghijabcdefghijabcdefghijabc.args: \"abcdefghijabcdefghijabcdefghijabc\" is "
       "not a program's name (1 to 32 letters, digits, \"_\" or \"-\")"},
      {"run.a.timeout", "0", "[c] run.a.timeout: \"0\" is not a number of seconds from 1 to 86400"},
      {"run.a.wait", "all", "[c] run.a.wait: \"all\" is neither program nor job"},
      {"wait", "all", "[c] wait: \"all\" is neither program nor job"},
      {"run.a.after-failure", "continue",
       "[c] run.a.after-failure: \"continue\" is neither stop nor go-on"},
      {"run.a.program", "", "[c] run.a.program: \"\" is no program's path"},
      {"run.a.expect.exit", "x",
       "[c] run.a.expect.exit: \"x\" is not an exit status, decimal or 0x hexadecimal"},
      {"after-failure", "go-on",
       "[c] after-failure: not a key of a case (manager, path, args, timeout, wait, "
       "run.NAME.program|args|timeout|wait|after-failure|expect.exit|expect.output|"
       "expect.no-output, refmgr.NAME, listener.Local|Modem|Network, expect.exit, expect.output, "
       "expect.no-output, expect.log, expect.no-log, expect.log.sequence, expect.log.once, "
       "expect.log.count, expect.file, expect.no-file, expect.listener.Local|Modem|Network)"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(ApplyCaseKey(&entry, row.key, row.value, &error)) << row.key;
    EXPECT_EQ(error, row.error);
  }
}

// The keys of the guide's table ("| Key | Values | Does |"): each row's backquoted names in its
// first cell, "listener.Local", ".Modem", ".Network" written as the message writes them.
std::vector<std::string> GuideKeys(const std::string& page) {
  std::vector<std::string> keys;
  std::istringstream lines(page);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.rfind("| Key | Values | Does |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) {
      continue;
    }
    if (line.rfind("|", 0) != 0) {
      break;
    }
    std::string cell = line.substr(1, line.find('|', 1) - 1);
    std::string key;
    for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
      size_t end = cell.find('`', at + 1);
      std::string name = cell.substr(at + 1, end - at - 1);
      key += key.empty() ? name : "|" + name.substr(1);
      at = end + 1;
    }
    keys.push_back(key);
  }
  return keys;
}

TEST(CaseKeys, TheGuidesTableHasTheKeysOfTheTable) {
  std::ifstream file(BLAPI_TESTING_GUIDE, std::ios::binary);
  ASSERT_TRUE(file) << BLAPI_TESTING_GUIDE;
  std::stringstream page;
  page << file.rdbuf();
  std::vector<std::string> guide = GuideKeys(page.str());
  std::vector<std::string> table = CaseKeyWords();
  ASSERT_FALSE(guide.empty());
  std::sort(guide.begin(), guide.end());
  std::sort(table.begin(), table.end());
  EXPECT_EQ(guide, table);
}

// --- Text of a code page, character by character -----------------------------------------------

// A double-byte code page of the test's own: 0x81-0x9F begin a double-byte character (a trail of
// 0x40 or above is U+4E00 plus the trail; a lower one makes the pair no character), 0x80 is no
// character, 0xA0-0xFF are U+00A0-U+00FF, and the pair 0xFE 0xFE is outside the BMP (a surrogate
// pair, which the walk gives as bytes).
bool ToyLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || byte == 0xFE; }

std::wstring ToyDecode(const char* bytes, int count) {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (count == 1) {
    return first >= 0xA0 && first != 0xFE ? std::wstring(1, static_cast<wchar_t>(first))
                                          : std::wstring();
  }
  unsigned char trail = static_cast<unsigned char>(bytes[1]);
  if (first == 0xFE && trail == 0xFE) {
    return std::wstring(L"\xD83D\xDE00");
  }
  return trail >= 0x40 ? std::wstring(1, static_cast<wchar_t>(0x4E00 + trail)) : std::wstring();
}

const AnsiDecoder kToyCodePage = {ToyLeadByte, ToyDecode};

TEST(CodePageText, JsonAndXmlTextOfEachKindOfCharacter) {
  struct Row {
    std::string text;
    const char* json;  // as the journal writes it
    const char* xml;   // as the JUnit file writes it
  };
  const Row rows[] = {
      {"plain", "plain", "plain"},
      {"<a&'\"b'>", "<a&'\\\"b'>", "&lt;a&amp;&apos;&quot;b&apos;&gt;"},
      {"\x81\x5C", "\xE4\xB9\x9C", "\xE4\xB9\x9C"},  // a trail byte that reads as '\' alone
      {"\x81\x9B", "\xE4\xBA\x9B", "\xE4\xBA\x9B"},  // ... or as a C1 control alone
      {"\x81\x30", "\\\\x81\\\\x30", "\\x81\\x30"},  // no character: each byte escaped
      {"\x80", "\\\\x80", "\\x80"},
      {"\x81", "\\\\x81", "\\x81"},  // a lead byte at the end
      {"\xE9", "\xC3\xA9", "\xC3\xA9"},
      {"\xFE\xFE", "\\\\xFE\\\\xFE", "\\xFE\\xFE"},  // outside the BMP: the bytes
      {"a\tb\nc\rd\x1B\x7F", "a\\tb\\nc\\rd\\u001b\\u007f", "a&#9;b&#10;c\\x0Dd\\x1B\\x7F"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JsonText(row.text, kToyCodePage), row.json) << row.text;
    EXPECT_EQ(XmlText(row.text, kToyCodePage), row.xml) << row.text;
  }
}

TEST(CodePageText, TheJournalReadsBackAsTheLogHasItInThatCodePage) {
  std::string log =
      "started pid=4 qpc=1100 frequency=1000\n"
      "setting pid=4 qpc=1350 name=X value=[\x81\x5C\x80\x1B[31m]\n"
      "odd\n";
  nlohmann::json journal = nlohmann::json::parse(JournalDocument(log, 1000, 1, kToyCodePage));
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0]["pid"], 4);
  EXPECT_DOUBLE_EQ(journal[0]["ms"].get<double>(), 100.0);  // the log's frequency, not the kit's
  EXPECT_DOUBLE_EQ(journal[1]["ms"].get<double>(), 350.0);
  // The double-byte character whole, the byte that is no character as its visible escape, ESC
  // itself (written \u001b).
  EXPECT_EQ(journal[1]["value"].get<std::string>(), "\xE4\xB9\x9C\\x80\x1B[31m");
  EXPECT_TRUE(journal[2]["pid"].is_null());
  EXPECT_TRUE(journal[2]["ms"].is_null());
}

}  // namespace
