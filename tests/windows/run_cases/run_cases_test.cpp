// run-cases.exe as a client author runs it, against the real registry and reference managers:
// a failing case reported with the program's output and the log (and its JUnit file kept for the
// XML check that follows this program), the user's own settings byte for byte the same after a
// run, also after a time-out and after a run that was killed, the refusal while a foreign
// manager window exists, bad case files, and a windowless copy left by one case that does not
// spoil the next.
#include "kit_runner.h"
#include "support/blctl_run.h"
#include "support/case_name.h"
#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <blapi.h>
#include <manager_processes.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

std::string CoreKey() { return test_registry::SectionKey(manager_settings::kCoreSection); }
std::string ListenerKey() { return test_registry::SectionKey(manager_settings::kListenerSection); }

// The user's own settings of the settings tests: a path of their own, a listener stored as text,
// one as a number of odd size and one without a value.
void PutOwnSettings() {
  test_registry::PutText(CoreKey(), "BrimletPath", "C:\\Program Files\\Own\\manager.exe");
  test_registry::PutValue(ListenerKey(), "Local", REG_SZ, test_registry::Raw(" 7\0"));
  test_registry::PutValue(ListenerKey(), "Modem", REG_DWORD, test_registry::Raw("\x01\x00"));
}

struct Snapshot {
  std::optional<test_registry::StoredValue> values[4];
};

Snapshot TakeSnapshot() {
  Snapshot snapshot;
  snapshot.values[0] = test_registry::GetValue(CoreKey(), "BrimletPath");
  const char* listeners[] = {"Local", "Modem", "Network"};
  for (int i = 0; i < 3; ++i) {
    snapshot.values[i + 1] = test_registry::GetValue(ListenerKey(), listeners[i]);
  }
  return snapshot;
}

void ExpectSameSettings(const Snapshot& before, const Snapshot& after) {
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(before.values[i].has_value(), after.values[i].has_value()) << "value " << i;
    if (before.values[i]) {
      EXPECT_EQ(before.values[i]->type, after.values[i]->type) << "value " << i;
      EXPECT_EQ(before.values[i]->data, after.values[i]->data) << "value " << i;
    }
  }
}

using RunCasesTest = KitTest;

TEST_F(RunCasesTest, FailingCaseIsReportedWithOutputLogAndJunit) {
  std::string cases = Cases(
      "[passes]\nargs = exit 0\nexpect.exit = 0\nexpect.output = goodbye with 0\n"
      "[fails]\nmanager = running\nargs = exit 1\nexpect.exit = 0\n"
      "[prints every byte]\nargs = bytes\nexpect.exit = 0\n");
  // Kept in this program's working folder for the XML check that runs after it.
  KitRun run = RunKit({cases, "--junit", "run-cases-report.xml", "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS passes (")) << run.output;
  EXPECT_TRUE(Contains(run.output, "FAIL fails: expected exit 0, got 1\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "    the client says goodbye with 1\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "manager log (end):\n    start pid=")) << run.output;
  EXPECT_TRUE(Contains(run.output, "window-created pid=")) << run.output;
  EXPECT_TRUE(Contains(run.output, "FAIL prints every byte: expected exit 0, got 1")) << run.output;
  const std::string summary = "\n1 passed, 2 failed\n";  // the last line
  EXPECT_TRUE(run.output.size() > summary.size() &&
              run.output.compare(run.output.size() - summary.size(), summary.size(), summary) == 0)
      << run.output;
  EXPECT_TRUE(FileExists("run-cases-report.xml"));
  // The manager the kit started for [fails] is gone.
  EXPECT_TRUE(ManagerWindowProcesses().empty());
}

TEST_F(RunCasesTest, ListAndOnly) {
  std::string cases = Cases("[one]\nargs = exit 0\n[two]\nargs = exit 3\n[three]\nargs = exit 0\n");
  KitRun list = RunKit({cases, "--list"});
  EXPECT_EQ(list.exitCode, 0u);
  EXPECT_EQ(list.output, "one\ntwo\nthree\n");
  KitRun only = RunKit({cases, "--only", "three,one", "--", ClientPath()});
  EXPECT_EQ(only.exitCode, 0u) << only.output;
  EXPECT_TRUE(Contains(only.output, "PASS one (")) << only.output;
  EXPECT_FALSE(Contains(only.output, "two")) << only.output;
  EXPECT_TRUE(Contains(only.output, "2 passed, 0 failed\n")) << only.output;
  KitRun unknown = RunKit({cases, "--only", "four", "--", ClientPath()});
  EXPECT_EQ(unknown.exitCode, 2u);
  EXPECT_TRUE(Contains(unknown.output, "[four]")) << unknown.output;
}

TEST_F(RunCasesTest, KeepHoldsEachCasesOutputAndLog) {
  std::string keep = folder_ + "\\kept";
  std::string cases = Cases("[a case]\nargs = start\nexpect.output = start: BL_OK\n");
  KitRun run = RunKit({cases, "--keep", keep, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(ReadTextFile(keep + "\\a_case\\output.txt"), "start: BL_OK"));
  EXPECT_TRUE(Contains(ReadTextFile(keep + "\\a_case\\manager.log"), "window-created pid="));
}

TEST_F(RunCasesTest, OwnSettingsComeBackByteForByteAlsoAfterATimeOut) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::string cases = Cases(
      "[changes them]\nlistener.Local = 0\nlistener.Network = 1\nargs = store-path C:\\x.exe\n"
      "expect.exit = 0\n"
      "[times out]\npath = none\nlistener.Modem = text:5\ntimeout = 1\nargs = sleep 20000\n");
  KitRun run = RunKit({cases, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS changes them (")) << run.output;
  EXPECT_TRUE(Contains(run.output, "FAIL times out: timed out after 1 s; the program was ended"))
      << run.output;
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(FileExists(cases + ".saved-settings"));
}

TEST_F(RunCasesTest, KilledRunIsRestoredByTheNextRun) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::string cases = Cases("[long]\npath = none\nlistener.Local = 1\nargs = sleep 30000\n");
  StartedProgram kit = StartKit({cases, "--", ClientPath()});
  // Until the case has changed the settings: its program runs.
  for (int i = 0; i < 400 && manager_processes::ProcessesOfProgram(ClientPath()).empty(); ++i) {
    Sleep(25);
  }
  ASSERT_FALSE(manager_processes::ProcessesOfProgram(ClientPath()).empty());
  EXPECT_FALSE(test_registry::GetValue(CoreKey(), "BrimletPath").has_value());
  TerminateProcess(kit.info.hProcess, 9);
  Finish(kit);
  for (const auto& client : manager_processes::ProcessesOfProgram(ClientPath())) {
    manager_processes::EndProcess(client.processId, 9, 5000);
  }
  ASSERT_TRUE(FileExists(cases + ".saved-settings"));

  KitRun again = RunKit({Cases("[short]\nargs = exit 0\n"), "--", ClientPath()});
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_TRUE(Contains(again.output, "run-cases: restored the settings saved in " + cases +
                                         ".saved-settings by a run that did not finish\n"))
      << again.output;
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(FileExists(cases + ".saved-settings"));
}

// A window of the manager's class owned by this test program, which is not the reference manager.
class ForeignManagerWindow {
 public:
  ForeignManagerWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = MANAGER_WINDOW_CLASS;
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, MANAGER_WINDOW_CLASS, "foreign", WS_OVERLAPPED, 0, 0, 50, 50,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~ForeignManagerWindow() {
    DestroyWindow(window_);
    UnregisterClassA(MANAGER_WINDOW_CLASS, GetModuleHandleA(nullptr));
  }
  HWND Get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

TEST_F(RunCasesTest, RefusesWhileAForeignManagerWindowExists) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::string cases = Cases("[any]\nargs = exit 0\n");
  KitRun run;
  {
    ForeignManagerWindow foreign;
    ASSERT_NE(foreign.Get(), nullptr);
    run = RunKit({cases, "--", ClientPath()});
  }
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  char ownPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
  EXPECT_TRUE(Contains(run.output, "process " + std::to_string(GetCurrentProcessId()) + ", "))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "blapi_run_cases_tests.exe")) << run.output;
  EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(FileExists(cases + ".saved-settings"));
}

TEST_F(RunCasesTest, WindowlessCopyLeftByOneCaseDoesNotSpoilTheNext) {
  std::string cases = Cases(
      "[leaves a copy]\nargs = leave-windowless\nexpect.exit = 0\n"
      "expect.output = without a window\nexpect.log = window-never\n"
      "[starts]\nargs = start\nexpect.exit = 0\nexpect.output = start: BL_OK\n");
  KitRun run = RunKit({cases, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "2 passed, 0 failed")) << run.output;
  EXPECT_TRUE(manager_processes::ProcessesOfProgram(ReferenceManagerPath()).empty());
}

TEST_F(RunCasesTest, BareFileNameIsReadFromTheWorkingFolder) {
  char previous[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, previous);
  Cases("[bare one]\nargs = exit 0\n");
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  KitRun run = RunKit({"cases.ini", "--list"});
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(run.output, "bare one\n");
}

struct BadCaseFile {
  const char* name;
  const char* text;  // null: no file
  const char* message;
};

class BadCaseFileTest : public RunCasesTest, public testing::WithParamInterface<BadCaseFile> {};

TEST_P(BadCaseFileTest, IsExit2WithTheSectionAndKeyNamed) {
  std::string path = folder_ + "\\bad.ini";
  if (GetParam().text != nullptr) {
    WriteFile(path, GetParam().text);
  } else {
    // The folder's name is made of the process id and a count, both of which an earlier run in
    // the same prefix may have had: its file goes.
    DeleteFileA(path.c_str());
  }
  KitRun run = RunKit({path, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_TRUE(Contains(run.output, "run-cases: " + path + ": " + GetParam().message)) << run.output;
  EXPECT_FALSE(FileExists(path + ".saved-settings"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadCaseFileTest,
    testing::Values(BadCaseFile{"Missing", nullptr, "no such file"},
                    BadCaseFile{"NoCase", "; only a comment\nargs = 1\n", "holds no case"},
                    BadCaseFile{"RepeatedSection", "[a]\nargs = 1\n[b]\n[a]\nargs = 2\n",
                                "[a]: the section is given twice"},
                    BadCaseFile{"RepeatedKey", "[a]\nexpect.exit = 1\nExpect.Exit = 2\n",
                                "[a] Expect.Exit: given twice"},
                    BadCaseFile{"UnknownKey", "[a]\nexpect.exitcode = 1\n",
                                "[a] expect.exitcode: not a key of a case"},
                    BadCaseFile{"UnknownListener", "[a]\nlistener.Fax = 1\n",
                                "[a] listener.Fax: not a key of a case"},
                    BadCaseFile{"ManagerLog", "[a]\nrefmgr.LOG = C:\\log.txt\n",
                                "[a] refmgr.LOG: is the kit's own"},
                    BadCaseFile{"ManagerNeitherWord", "[a]\nmanager = sometimes\n",
                                "[a] manager: \"sometimes\" is neither stopped nor running"},
                    BadCaseFile{"ExitNotANumber", "[a]\nexpect.exit = zero\n",
                                "[a] expect.exit: \"zero\" is not an exit status"},
                    BadCaseFile{"ListenerNotAValue", "[a]\nlistener.Modem = on\n",
                                "[a] listener.Modem: \"on\" is none of"},
                    BadCaseFile{"DwordNotANumber", "[a]\nlistener.Local = dword:on\n",
                                "[a] listener.Local: \"dword:on\" is none of"},
                    BadCaseFile{"HexOddDigits", "[a]\nexpect.listener.Local = hex:4:010\n",
                                "[a] expect.listener.Local: \"hex:4:010\" is none of"},
                    BadCaseFile{"HexWithoutType", "[a]\npath = hex:01,00\n",
                                "[a] path: \"hex:01,00\" is not a typed value"},
                    BadCaseFile{"LogItemFieldWithoutValue", "[a]\nexpect.no-log = message cmd\n",
                                "[a] expect.no-log: \"message cmd\" is not an event with fields"},
                    BadCaseFile{"EmptyLogItem", "[a]\nexpect.log.sequence = toggle &&  && exit\n",
                                "[a] expect.log.sequence: \"\" is not an event with fields"},
                    BadCaseFile{"EmptyPath", "[a]\nexpect.no-file = a &&  && b\n",
                                "[a] expect.no-file: \"a &&  && b\" has an empty path"}),
    CaseName());

}  // namespace
