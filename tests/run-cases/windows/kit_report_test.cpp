// What run-cases.exe reports, as a terminal, a script and a CI system read it: hostile case
// names, program output, log values and paths reach neither the terminal nor the JUnit file raw;
// a name --list printed selects its case with --only; a run stopped midway names the cases it did
// not run and counts them as skipped.
#include "kit_runner.h"
#include "support/blctl_run.h"
#include "support/reference_manager_process.h"

#include <blapi.h>
#include <manager_settings.h>
#include <manager_processes.h>
#include <run_lock.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first byte of `text` that a terminal obeys (a control other than the line end, DEL, a C1
// byte, or C2 80-9F, the UTF-8 form of a C1 control), as "offset N: 0xNN"; "" when none.
std::string RawControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    bool c1 = byte >= 0x80 && byte <= 0x9F;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
      char shown[48];
      std::snprintf(shown, sizeof shown, "offset %u: 0x%02X", static_cast<unsigned>(i), byte);
      return shown;
    }
  }
  return "";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

using KitReportTest = KitTest;

// Names as a case file may hold them (terminal sequences, BEL, 0x01, DEL, a C1 byte), a log value
// with ESC, a program that prints every byte, and paths with ESC in them: every line the kit
// prints shows them as escapes, and what --list printed runs its case with --only.
TEST_F(KitReportTest, HostileTextReachesTheTerminalOnlyEscaped) {
  const std::string names[] = {
      "\x1B[31mred\x1B]52;c;SQ==\x07",
      "one\x01two\x7Fthree",
      "csi\x9B"
      "2J",
  };
  std::string text;
  for (const std::string& name : names) {
    text += "[" + name + "]\nargs = exit 0\nexpect.exit = 0\n";
  }
  text +=
      "[fails]\nrefmgr.QUIET = \x1B]0;title\x07\nmanager = running\nargs = bytes\n"
      "expect.exit = 0\n";
  std::string cases = Cases(text);

  KitRun list = RunKit({cases, "--list"});
  EXPECT_EQ(list.exitCode, 0u) << list.output;
  EXPECT_EQ(RawControl(list.output), "") << list.output;
  EXPECT_EQ(list.output,
            "\\x1B[31mred\\x1B]52;c;SQ==\\x07\none\\x01two\\x7Fthree\ncsi\\x9B2J\nfails\n");
  std::vector<std::string> listed = Lines(list.output);
  ASSERT_EQ(listed.size(), 4u);
  std::string only = listed[0] + "," + listed[1] + "," + listed[2];
  KitRun run = RunKit({cases, "--only", only, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(RawControl(run.output), "") << run.output;
  for (const std::string& shown : {listed[0], listed[1], listed[2]}) {
    EXPECT_TRUE(Contains(run.output, "PASS " + shown + " (")) << run.output;
  }
  EXPECT_TRUE(Contains(run.output, "3 passed, 0 failed\n")) << run.output;

  KitRun failing = RunKit({cases, "--only", "fails", "--", ClientPath()});
  EXPECT_EQ(failing.exitCode, 1u) << failing.output;
  EXPECT_EQ(RawControl(failing.output), "") << failing.output;
  EXPECT_TRUE(Contains(failing.output, "    | \\x01\\x02\\x03")) << failing.output;
  EXPECT_TRUE(Contains(failing.output, "value=[\\x1B]0;title\\x07]")) << failing.output;

  // Paths: a case file that does not exist, a JUnit file and a --keep folder that cannot be made.
  std::string escape = folder_ + "\\\x1B]0;x\x07";
  KitRun missing = RunKit({escape + ".ini", "--", ClientPath()});
  EXPECT_EQ(missing.exitCode, 2u) << missing.output;
  EXPECT_EQ(RawControl(missing.output), "") << missing.output;
  EXPECT_TRUE(Contains(missing.output, "\\x1B]0;x\\x07.ini: no such file")) << missing.output;
  KitRun junit = RunKit({cases, "--only", "fails", "--junit", escape + "\\r.xml", "--keep",
                         escape + "\\kept", "--", ClientPath()});
  EXPECT_EQ(RawControl(junit.output), "") << junit.output;
  EXPECT_TRUE(Contains(junit.output, "\\x1B]0;x\\x07")) << junit.output;
}

// Each failed check on a line of its own under the FAIL line, the program's output quoted line by
// line; after a time-out the other checks still run and show (the exit status is the kit's then,
// and not checked). The JUnit file's message keeps them "; "-separated, its text one a line.
TEST_F(KitReportTest, EachFailureOnALineAndEveryCheckAfterATimeOut) {
  std::string cases = Cases(
      "[several]\nargs = exit 3\nexpect.exit = 0\nexpect.output = goodbye with 4\n"
      "expect.no-file = {case}\\output.txt\n"
      "[times out]\ntimeout = 1\nargs = sleep 20000\nexpect.exit = 0\n"
      "expect.output = sleeping && woke\nexpect.file = {case}\\woke.txt\n");
  KitRun run = RunKit({cases, "--junit", "run-cases-lines.xml", "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  const char* several[] = {
      "FAIL several: expected exit 0, got 3\n",
      "\n  output lacks \"goodbye with 4\"\n  expect.no-file: \"",
      "\\several\\output.txt\" exists\n  output:\n    | the client says goodbye with 3\n"
      "  manager log (end):\n",
      "FAIL times out: timed out after 1 s; the program was ended\n  output lacks \"woke\"\n"
      "  expect.file: \"",
      "\\times_out\\woke.txt\" does not exist\n  output:\n    | sleeping\n",
  };
  for (const char* text : several) {
    EXPECT_TRUE(Contains(run.output, text)) << "expected: " << text << "\nin:\n" << run.output;
  }
  EXPECT_FALSE(Contains(run.output, "got 1")) << run.output;
  std::string xml = ReadTextFile("run-cases-lines.xml");
  EXPECT_TRUE(Contains(xml,
                       "<failure message=\"expected exit 0, got 3; output lacks "
                       "&quot;goodbye with 4&quot;; expect.no-file: "))
      << xml;
  EXPECT_TRUE(Contains(xml,
                       "\">expected exit 0, got 3&#10;output lacks &quot;goodbye with "
                       "4&quot;&#10;expect.no-file: "))
      << xml;
}

// A record left by a run that did not finish, whose case file, start and folder hold terminal
// sequences (the record is the kit's file, but it lies in the user's profile): the recovery lines
// show them as escapes.
TEST_F(KitReportTest, RecoveryLinesShowTheRecordsTextEscaped) {
  std::string left = CaseFolder();
  std::string record =
      "run-cases run record 1\nkit\t999999\t1\n"
      "started\t2027-01-01 \x1B[2J00:00:00 UTC\n"
      "case file\tC:\\left\\\x1B]0;title\x07.ini\n"
      "value\tCore\tBrimletPath\tabsent\n";
  for (const char* listener : {"Local", "Modem", "Network"}) {
    record += std::string("value\t") + manager_settings::kListenerSection + "\t" + listener +
              "\tabsent\n";
  }
  record += "folder\t" + left + "\x1B[1A\n";
  std::wstring path = run_lock::RunFolder() + L"\\run-record";
  FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
  KitRun run = RunKit({Cases("[short]\nargs = exit 0\n"), "--", ClientPath()});
  DeleteFileW(path.c_str());
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(RawControl(run.output), "") << run.output;
  EXPECT_TRUE(Contains(run.output,
                       "run-cases: restored the settings saved by run-cases (pid 999999, "
                       "C:\\left\\\\x1B]0;title\\x07.ini, started 2027-01-01 \\x1B[2J00:00:00 "
                       "UTC), which did not finish\n"))
      << run.output;
}

// The JUnit file of a program that prints every byte carries none of DEL and the C1 controls
// raw, in UTF-8 (C2 80 to C2 9F) or otherwise: each is the text \xNN.
TEST_F(KitReportTest, JunitHoldsNoDelOrC1Control) {
  std::string cases = Cases("[prints every byte]\nargs = bytes\n");
  std::string report = folder_ + "\\report.xml";
  KitRun run = RunKit({cases, "--junit", report, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  std::string xml = ReadTextFile(report);
  ASSERT_TRUE(Contains(xml, "all bytes")) << xml;
  for (size_t i = 0; i < xml.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(xml[i]);
    unsigned char next = i + 1 < xml.size() ? static_cast<unsigned char>(xml[i + 1]) : 0;
    ASSERT_NE(byte, 0x7F) << "at " << i;
    ASSERT_FALSE(byte == 0xC2 && next >= 0x80 && next <= 0x9F) << "at " << i;
  }
  EXPECT_TRUE(Contains(xml, "~\\x7F")) << xml;
}

// A window of the manager's class of this test program's own, made while the kit runs its first
// case: the kit refuses before the next one. The cases --only left out are not "not run".
TEST_F(KitReportTest, RunStoppedMidwayNamesWhatDidNotRun) {
  std::string cases = Cases(
      "[first]\nargs = sleep 3000\nexpect.exit = 0\n[left out]\nargs = exit 0\n"
      "[second]\nargs = exit 0\n[\x1B[2Jthird]\nargs = exit 0\n");
  std::string report = folder_ + "\\report.xml";
  StartedProgram kit = StartKit(
      {cases, "--only", "first,second,\\x1B[2Jthird", "--junit", report, "--", ClientPath()});
  bool clientRuns = false;
  for (int waited = 0; waited < 20000 && !clientRuns; waited += 25) {
    clientRuns = !manager_processes::ProcessesOfProgram(ClientPath()).empty();
    Sleep(25);
  }
  ASSERT_TRUE(clientRuns);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = MANAGER_WINDOW_CLASS;
  RegisterClassA(&windowClass);
  HWND foreign = CreateWindowExA(0, MANAGER_WINDOW_CLASS, "foreign", WS_OVERLAPPED, 0, 0, 50, 50,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  KitRun run = Finish(kit);
  DestroyWindow(foreign);
  UnregisterClassA(MANAGER_WINDOW_CLASS, GetModuleHandleA(nullptr));

  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS first (")) << run.output;
  EXPECT_TRUE(Contains(run.output, "a manager that is not the kit's is running")) << run.output;
  EXPECT_TRUE(Contains(run.output, "not run: second,\\x1B[2Jthird\n")) << run.output;
  const std::string summary = "\n1 passed, 0 failed, 2 not run\n";  // the last line
  EXPECT_TRUE(run.output.size() > summary.size() &&
              run.output.compare(run.output.size() - summary.size(), summary.size(), summary) == 0)
      << run.output;
  EXPECT_FALSE(Contains(run.output, "left out")) << run.output;
  std::string xml = ReadTextFile(report);
  EXPECT_TRUE(Contains(xml, "tests=\"3\" failures=\"0\" errors=\"0\"")) << xml;
  EXPECT_TRUE(Contains(xml, "skipped=\"2\">")) << xml;
  EXPECT_TRUE(Contains(xml,
                       "<testcase classname=\"cases.ini\" name=\"\\x1B[2Jthird\" "
                       "time=\"0.000\">\n      <skipped message=\"not run: the run stopped "
                       "before it\"/>"))
      << xml;
  EXPECT_FALSE(Contains(xml, "left out")) << xml;
}

}  // namespace
