// run-cases.exe as a client author runs it, against the real registry and reference managers:
// a failing case reported with the program's output and the log (and its JUnit file kept for the
// XML check that follows this program), the user's own settings byte for byte the same after a
// run, also after a time-out and after a run that was killed (restored by a run of another case
// file, the killed run's processes and folder gone), one run at a time (a second one beside a
// running one, two started at once), a run record that cannot be read, the refusal while a
// manager that is not the kit's runs (a foreign window, the user's own reference manager with or
// without a window), blctl's note during a run, the kit inside an outer job, bad case files, and
// a windowless copy left by one case that does not spoil the next.
#include "kit_runner.h"
#include "support/blctl_run.h"
#include "support/case_name.h"
#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <blapi.h>
#include <manager_processes.h>
#include <owned_handle.h>
#include <run_lock.h>
#include <settings_key.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

// The kit's run record, where every run keeps the user's settings while it runs.
std::wstring RecordPath() { return run_lock::RunFolder() + L"\\run-record"; }
bool RecordExists() { return GetFileAttributesW(RecordPath().c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string CoreKey() { return test_registry::SectionKey(manager_settings::kCoreSection); }
std::string ListenerKey() { return test_registry::SectionKey(manager_settings::kListenerSection); }

// A text as the registry holds it: its UTF-16 bytes, little-endian.
std::string HeldText(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

// The user's own settings of the settings tests, as programs store them with the wide calls: a
// path outside the ANSI code page, a listener stored as text, one as a number of odd size, and a
// text of an odd number of bytes ("1€中" cut to 5).
void PutOwnSettings() {
  test_registry::PutHeldValue(
      CoreKey(), "BrimletPath", REG_SZ,
      HeldText(std::wstring(L"C:\\\u041f\u0443\u0442\u044c\\\u4e2d\\mgr.exe") + L'\0'));
  test_registry::PutValue(ListenerKey(), "Local", REG_SZ, test_registry::Raw(" 7\0"));
  test_registry::PutValue(ListenerKey(), "Modem", REG_DWORD, test_registry::Raw("\x01\x00"));
  test_registry::PutHeldValue(ListenerKey(), "Network", REG_SZ,
                              HeldText(L"1\u20ac\u4e2d").substr(0, 5));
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
      EXPECT_EQ(before.values[i]->held, after.values[i]->held) << "value " << i;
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
  EXPECT_TRUE(Contains(run.output, "    | the client says goodbye with 1\n")) << run.output;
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
  EXPECT_FALSE(RecordExists());
}

// Values as programs store them with the wide calls, in any characters and of any length, each
// put back exactly after a plain passing run that changed them all.
TEST_F(RunCasesTest, OwnValuesComeBackAsTheRegistryHoldsThem) {
  std::string multi = HeldText(std::wstring(L"\u4e2d\0\u0416\0\0", 5));
  std::string binary;
  for (int i = 0; i < 70000; ++i) {
    binary += static_cast<char>(i * 7 + 1);
  }
  test_registry::PutHeldValue(CoreKey(), "BrimletPath", REG_EXPAND_SZ,
                              HeldText(L"%ProgramFiles%\\\u00dcn\u00ef\\\u4e2d.exe"));
  test_registry::PutHeldValue(ListenerKey(), "Local", REG_BINARY, binary);
  test_registry::PutHeldValue(ListenerKey(), "Modem", REG_MULTI_SZ, multi);
  test_registry::PutHeldValue(ListenerKey(), "Network", REG_SZ, "A");
  Snapshot before = TakeSnapshot();
  std::string cases = Cases(
      "[changes them]\nlistener.Local = 0\nlistener.Modem = text:1\nlistener.Network = 1\n"
      "args = store-path C:\\x.exe\nexpect.exit = 0\n");
  KitRun run = RunKit({cases, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(RecordExists());
}

// Waits up to `boundMs` for `done`; whether it came.
template <typename Done>
bool WaitFor(Done done, DWORD boundMs) {
  for (DWORD waited = 0; !done(); waited += 25) {
    if (waited > boundMs) {
      return false;
    }
    Sleep(25);
  }
  return true;
}

bool ClientRuns() { return !manager_processes::ProcessesOfProgram(ClientPath()).empty(); }
bool ReferenceManagerRuns() {
  return !manager_processes::ProcessesOfProgram(ReferenceManagerPath()).empty() ||
         !ManagerWindowProcesses().empty();
}

std::string KitTemporaryFolder(DWORD kitProcessId) {
  char temp[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof temp, temp);
  return std::string(temp, length) + "run-cases-" + std::to_string(kitProcessId);
}

std::string ReadRecordText() {
  std::string text;
  FILE* file = _wfopen(RecordPath().c_str(), L"rb");
  char buffer[256];
  for (size_t got; file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  if (file != nullptr) {
    std::fclose(file);
  }
  return text;
}

void WriteRecordText(const std::string& text) {
  FILE* file = _wfopen(RecordPath().c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// The first folder a record names (its paths are UTF-8; the tests' are ASCII).
std::string RecordedFolder(const std::string& record) {
  size_t at = record.find("\nfolder\t");
  if (at == std::string::npos) {
    return "";
  }
  at += 8;
  return record.substr(at, record.find('\n', at) - at);
}

// The file that marks a folder as the kit's, and what it holds for the run `kit` (pid, then its
// creation time): the form the kit writes.
std::string MarkPath(const std::string& folder) { return folder + "\\run-cases folder"; }
std::string MarkOf(DWORD kit, unsigned long long created) {
  return "run-cases made this folder for its run " + std::to_string(kit) + " " +
         std::to_string(created) + "\r\n";
}

unsigned long long CreationTimeOf(HANDLE process) {
  FILETIME times[4];
  GetProcessTimes(process, &times[0], &times[1], &times[2], &times[3]);
  return (static_cast<unsigned long long>(times[0].dwHighDateTime) << 32) | times[0].dwLowDateTime;
}

// The killed run's program has started the manager through BLAPI (so in the kit's job, and in
// no record), and the next run starts at once, while the job is still ending them.
TEST_F(RunCasesTest, KilledRunIsRestoredByARunOfAnotherCaseFileFromAnotherFolder) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::string cases = Cases("[long]\nlistener.Local = 1\nargs = start 30000\n");
  StartedProgram kit = StartKit({cases, "--", ClientPath()});
  // Until the case has changed the settings and its program has started the manager.
  ASSERT_TRUE(WaitFor([] { return ClientRuns() && !ManagerWindowProcesses().empty(); }, 20000));
  auto local = test_registry::GetValue(ListenerKey(), "Local");
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->type, static_cast<DWORD>(REG_DWORD));
  std::string temporary = RecordedFolder(ReadRecordText());
  EXPECT_TRUE(Contains(temporary, "run-cases-" + std::to_string(kit.info.dwProcessId)))
      << temporary;
  EXPECT_TRUE(FileExists(temporary));
  EXPECT_TRUE(FileExists(MarkPath(temporary)));
  DWORD killed = kit.info.dwProcessId;
  TerminateProcess(kit.info.hProcess, 9);
  Finish(kit);
  ASSERT_TRUE(RecordExists());

  std::string otherFolder = CaseFolder();
  std::string otherCases = otherFolder + "\\other.ini";
  WriteFile(otherCases, "[short]\nargs = exit 0\n");
  KitRun again = RunKit({otherCases, "--", ClientPath()});
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_TRUE(Contains(again.output, "run-cases: restored the settings saved by run-cases (pid " +
                                         std::to_string(killed) + ", " + cases + ", started "))
      << again.output;
  EXPECT_TRUE(Contains(again.output, "), which did not finish\n")) << again.output;
  EXPECT_TRUE(Contains(again.output, "run-cases: removed its temporary folder " + temporary + "\n"))
      << again.output;
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(RecordExists());
  EXPECT_FALSE(FileExists(temporary));
  // The job the killed kit held has taken its program and the manager with it.
  EXPECT_TRUE(WaitFor([] { return !ClientRuns() && !ReferenceManagerRuns(); }, 20000));
}

// A record whose lines are not a record's, or whose values are cut short: the run stops before
// anything changes and the record stays as it was, for the user to look at.
TEST_F(RunCasesTest, UnreadableRecordStopsTheRunAndIsKept) {
  const char* const kRecords[] = {
      "not a record\n",
      "run-cases run record 1\nkit\t12\t34\nvalue\tCore\tBrimletPath\t1\t6\n",
  };
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::string cases = Cases("[any]\nargs = exit 0\n");
  for (const char* text : kRecords) {
    SCOPED_TRACE(text);
    FILE* file = _wfopen(RecordPath().c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text, 1, std::strlen(text), file);
    std::fclose(file);
    KitRun run = RunKit({cases, "--", ClientPath()});
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_TRUE(Contains(run.output, "the record of an earlier run cannot be read: "))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "run-record")) << run.output;
    EXPECT_TRUE(Contains(run.output, "it is kept as it is")) << run.output;
    EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
    std::wstring path = RecordPath();
    std::string kept;
    file = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    char buffer[256];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      kept.append(buffer, got);
    }
    std::fclose(file);
    EXPECT_EQ(kept, text);
    ExpectSameSettings(before, TakeSnapshot());
  }
  DeleteFileW(RecordPath().c_str());
}

// A record left behind as a killed run leaves it when its job could not end everything (the
// system's server ended with it, say): the next run ends the listed process that still runs with
// its recorded creation time and no other (a process id is reused), puts the recorded settings
// back, and removes the listed folder that carries the run's mark with everything in it, but not
// what a link in it leads to; a listed folder without the mark (any folder a record may name) is
// named and kept with everything in it.
TEST_F(RunCasesTest, LeftRecordEndsOnlyItsOwnProcessesAndRemovesItsFolder) {
  test_registry::PutText(CoreKey(), "BrimletPath", "C:\\left\\by\\the\\killed\\run.exe");
  StartedProgram listed = StartProgram(ClientPath(), "\"" + ClientPath() + "\" sleep 30000", true);
  StartedProgram reused = StartProgram(ClientPath(), "\"" + ClientPath() + "\" sleep 30000", true);
  std::string left = CaseFolder();
  WriteFile(MarkPath(left), MarkOf(999999, 1));
  CreateDirectoryA((left + "\\case").c_str(), nullptr);
  WriteFile(left + "\\case\\output.txt", "output");
  std::string outside = CaseFolder();
  WriteFile(outside + "\\keep.txt", "the user's");
  bool linked = CreateSymbolicLinkA((left + "\\case\\link").c_str(), outside.c_str(),
                                    SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
  // Not the kit's: no mark, another run's mark, a file.
  std::string precious = CaseFolder();
  WriteFile(precious + "\\keep.txt", "the user's");
  std::string otherRuns = CaseFolder();
  WriteFile(MarkPath(otherRuns), MarkOf(999999, 2));
  std::string file = CaseFolder() + "\\a file";
  WriteFile(file, "the user's");
  std::string listener = manager_settings::kListenerSection;
  std::string record =
      "run-cases run record 2\nkit\t999999\t1\n"
      "started\t2027-01-01 00:00:00 UTC\ncase file\tC:\\left\\cases.ini\n"
      "value\tCore\tBrimletPath\tabsent\n"
      "value\t" +
      listener + "\tLocal\t4\t01000000\nvalue\t" + listener + "\tModem\tabsent\nvalue\t" +
      listener + "\tNetwork\tabsent\nfolder\t" + left + "\nfolder\t" + precious + "\nfolder\t" +
      otherRuns + "\nfolder\t" + file + "\nprocess\t" + std::to_string(listed.info.dwProcessId) +
      "\t" + std::to_string(CreationTimeOf(listed.info.hProcess)) + "\nprocess\t" +
      std::to_string(reused.info.dwProcessId) + "\t" +
      std::to_string(CreationTimeOf(reused.info.hProcess) + 1) + "\n";
  WriteRecordText(record);

  KitRun run = RunKit({Cases("[short]\nargs = exit 0\n"), "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output,
                       "run-cases: restored the settings saved by run-cases (pid "
                       "999999, C:\\left\\cases.ini, started 2027-01-01 00:00:00 "
                       "UTC), which did not finish\n"))
      << run.output;
  EXPECT_TRUE(Contains(
      run.output, "run-cases: ended process " + std::to_string(listed.info.dwProcessId) + " ("))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "ended process " + std::to_string(reused.info.dwProcessId)))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "run-cases: removed its temporary folder " + left + "\n"))
      << run.output;
  for (const std::string& kept : {precious, otherRuns, file}) {
    EXPECT_TRUE(Contains(run.output, "run-cases: kept " + kept +
                                         ", which its record names as its temporary folder: it "
                                         "does not carry the mark of a folder that run made"))
        << run.output;
  }
  EXPECT_EQ(WaitForSingleObject(listed.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(reused.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(test_registry::GetValue(CoreKey(), "BrimletPath").has_value());
  auto local = test_registry::GetValue(ListenerKey(), "Local");
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(local->data, test_registry::NumberBytes(1));
  EXPECT_FALSE(FileExists(left));
  EXPECT_TRUE(FileExists(outside + "\\keep.txt")) << (linked ? "through a link" : "no link");
  EXPECT_TRUE(FileExists(precious + "\\keep.txt"));
  EXPECT_TRUE(FileExists(MarkPath(otherRuns)));
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(RecordExists());
  TerminateProcess(reused.info.hProcess, 0);
  FinishProgram(listed, std::chrono::milliseconds(10000));
  FinishProgram(reused, std::chrono::milliseconds(10000));
}

// A record of the first version, as runs before this one wrote it: its values are put back as the
// library's view (the ANSI calls) held them, and the folders it names, which that version did not
// mark, are named and kept.
TEST_F(RunCasesTest, RecordOfTheFirstVersionIsPutBackAsItWasWritten) {
  std::string folder = CaseFolder();
  WriteFile(folder + "\\keep.txt", "the user's");
  std::string listener = manager_settings::kListenerSection;
  // "C:\Café.exe" in the ANSI code page, with its terminator.
  const std::string ansi("C:\\Caf\xe9.exe", 11);
  std::string hex;
  for (char c : ansi + '\0') {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  WriteRecordText(
      "run-cases run record 1\nkit\t999999\t1\nstarted\t2027-01-01 00:00:00 UTC\n"
      "case file\tC:\\old\\cases.ini\nvalue\tCore\tBrimletPath\t1\t" +
      hex + "\nvalue\t" + listener + "\tLocal\tabsent\nvalue\t" + listener +
      "\tModem\tabsent\nvalue\t" + listener + "\tNetwork\tabsent\nfolder\t" + folder + "\n");
  KitRun run = RunKit({Cases("[short]\nargs = exit 0\n"), "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output,
                       "run-cases: restored the settings saved by run-cases (pid "
                       "999999, C:\\old\\cases.ini"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "run-cases: kept " + folder + ", which its record names"))
      << run.output;
  EXPECT_TRUE(FileExists(folder + "\\keep.txt"));
  wchar_t wide[32] = {};
  int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide, 32);
  ASSERT_GT(length, 0);
  auto path = test_registry::GetValue(CoreKey(), "BrimletPath");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(path->data, ansi + '\0');
  EXPECT_EQ(path->held, HeldText(std::wstring(wide, length)));
  EXPECT_FALSE(RecordExists());
}

// A kit killed after it created a process and before it recorded it leaves the process outside
// its job and its record; its record says when it began to start one. The next run ends the
// process whose parent had the run's id and that was created from then on, and names any other
// child of that id with how to end it, keeping it; the run's exit status is its own cases'.
TEST_F(RunCasesTest, ProcessCreatedBeforeItWasRecordedIsEndedWhenProvablyTheRuns) {
  const struct {
    long long startingOffsetSeconds;  // the record's starting line against the parent's start
    bool ended;
  } kRows[] = {{0, true}, {-60, false}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.startingOffsetSeconds);
    StartedProgram parent =
        StartProgram(ClientPath(), "\"" + ClientPath() + "\" spawn-sleeper 30000", true);
    ASSERT_NE(parent.info.hProcess, nullptr);
    unsigned long long created = CreationTimeOf(parent.info.hProcess);
    DWORD parentId = parent.info.dwProcessId;
    BlctlRun spawned = FinishProgram(parent, std::chrono::milliseconds(20000));
    size_t at = spawned.out.find("sleeper pid=");
    ASSERT_NE(at, std::string::npos) << spawned.out;
    DWORD sleeper = static_cast<DWORD>(std::stoul(spawned.out.substr(at + 12)));
    KernelHandle sleeping(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, sleeper));
    ASSERT_TRUE(sleeping.IsValid());
    std::string listener = manager_settings::kListenerSection;
    unsigned long long starting =
        created + static_cast<unsigned long long>(row.startingOffsetSeconds * 10000000LL);
    WriteRecordText("run-cases run record 2\nkit\t" + std::to_string(parentId) + "\t" +
                    std::to_string(created) +
                    "\nstarted\t2027-01-01 00:00:00 UTC\ncase file\tC:\\left\\cases.ini\n"
                    "value\tCore\tBrimletPath\tabsent\nvalue\t" +
                    listener + "\tLocal\tabsent\nvalue\t" + listener + "\tModem\tabsent\nvalue\t" +
                    listener + "\tNetwork\tabsent\nstarting\t" + std::to_string(starting) + "\n");

    KitRun run = RunKit({Cases("[short]\nargs = exit 0\n"), "--", ClientPath()});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    std::string pid = std::to_string(sleeper);
    if (row.ended) {
      EXPECT_TRUE(Contains(run.output, "run-cases: ended process " + pid + " (")) << run.output;
      EXPECT_EQ(WaitForSingleObject(sleeping.Get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    } else {
      EXPECT_TRUE(Contains(run.output, "run-cases: kept process " + pid + " (")) << run.output;
      EXPECT_TRUE(Contains(run.output, "end it (taskkill /PID " + pid +
                                           " /F) if it is one the "
                                           "run left\n"))
          << run.output;
      EXPECT_EQ(WaitForSingleObject(sleeping.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    EXPECT_FALSE(RecordExists());
    TerminateProcess(sleeping.Get(), 0);
    WaitForSingleObject(sleeping.Get(), 10000);
  }
}

// The temporary folder is made new: a folder of its name that is there already, with files the
// kit did not make, is kept as it is, and so is a file of the next name; the run takes the first
// name that is free and removes only that.
TEST_F(RunCasesTest, TemporaryFolderOfTheSameNameIsKeptAndANewOneMade) {
  StartedProgram kit = StartKit({folder_ + "\\cases.ini", "--", ClientPath()}, CREATE_SUSPENDED);
  ASSERT_NE(kit.info.hProcess, nullptr);
  std::string planted = KitTemporaryFolder(kit.info.dwProcessId);
  CreateDirectoryA(planted.c_str(), nullptr);
  WriteFile(planted + "\\theirs.txt", "not the kit's");
  WriteFile(planted + "-2", "not the kit's either");
  std::string made = planted + "-3";
  // A case whose folder has the mark's name but for its blank runs beside the mark.
  Cases("[where]\nargs = words {case}\nexpect.output = [" + made +
        "\\where]\n[run-cases-folder]\nargs = exit 0\n");
  ResumeThread(kit.info.hThread);
  KitRun run = Finish(kit);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS where (")) << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS run-cases-folder (")) << run.output;
  EXPECT_TRUE(FileExists(planted + "\\theirs.txt"));
  EXPECT_TRUE(FileExists(planted + "-2"));
  EXPECT_FALSE(FileExists(made));
  DeleteFileA((planted + "\\theirs.txt").c_str());
  RemoveDirectoryA(planted.c_str());
  DeleteFileA((planted + "-2").c_str());
}

// A key that the run had to create goes again when it is empty at the end; a key that existed,
// with another value of the user's in it, stays.
TEST_F(RunCasesTest, KeysTheRunCreatedGoWhenEmpty) {
  std::string cases = Cases("[stores]\nlistener.Modem = 1\nargs = exit 0\n");
  KitRun run = RunKit({cases, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_FALSE(test_registry::KeyExists(CoreKey()));
  EXPECT_FALSE(test_registry::KeyExists(ListenerKey()));
  EXPECT_FALSE(test_registry::KeyExists(std::string(kSettingsBaseKey)));

  test_registry::PutText(CoreKey(), "Other", "the real manager's");
  run = RunKit({cases, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(test_registry::GetValue(CoreKey(), "Other").has_value());
  EXPECT_FALSE(test_registry::GetValue(CoreKey(), "BrimletPath").has_value());
  EXPECT_FALSE(test_registry::KeyExists(ListenerKey()));
}

// A kit whose case runs for a while, started and waited for until its program runs.
StartedProgram StartLongRun(const std::string& cases) {
  StartedProgram kit = StartKit({cases, "--", ClientPath()});
  EXPECT_TRUE(WaitFor(ClientRuns, 20000));
  return kit;
}

TEST_F(RunCasesTest, SecondRunBesideARunningOneRefusesAndTheFirstPasses) {
  std::string first = Cases("[long]\nargs = sleep 3000\nexpect.exit = 0\n");
  StartedProgram kit = StartLongRun(first);
  std::string otherFolder = CaseFolder();
  std::string second = otherFolder + "\\second.ini";
  WriteFile(second, "[any]\nargs = exit 0\n");
  KitRun refused = RunKit({second, "--", ClientPath()});
  EXPECT_EQ(refused.exitCode, 2u) << refused.output;
  EXPECT_TRUE(Contains(refused.output, "run-cases: another run holds the lock: run-cases (pid " +
                                           std::to_string(kit.info.dwProcessId) + ", " + first +
                                           ", started "))
      << refused.output;
  EXPECT_FALSE(Contains(refused.output, "PASS")) << refused.output;
  KitRun run = Finish(kit);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "1 passed, 0 failed\n")) << run.output;
  EXPECT_FALSE(RecordExists());
}

TEST_F(RunCasesTest, TwoStartedAtTheSameInstantExactlyOneRuns) {
  std::string first = Cases("[long]\nargs = sleep 2000\nexpect.exit = 0\n");
  std::string otherFolder = CaseFolder();
  std::string second = otherFolder + "\\second.ini";
  WriteFile(second, "[long]\nargs = sleep 2000\nexpect.exit = 0\n");
  StartedProgram kits[] = {StartKit({first, "--", ClientPath()}, CREATE_SUSPENDED),
                           StartKit({second, "--", ClientPath()}, CREATE_SUSPENDED)};
  ResumeThread(kits[0].info.hThread);
  ResumeThread(kits[1].info.hThread);
  KitRun runs[] = {Finish(kits[0]), Finish(kits[1])};
  int passed = 0;
  int refused = 0;
  for (const KitRun& run : runs) {
    passed += run.exitCode == 0 && Contains(run.output, "1 passed, 0 failed\n");
    refused += run.exitCode == 2 && Contains(run.output, "holds the lock");
  }
  EXPECT_EQ(passed, 1) << runs[0].output << "\n---\n" << runs[1].output;
  EXPECT_EQ(refused, 1) << runs[0].output << "\n---\n" << runs[1].output;
  EXPECT_FALSE(RecordExists());
}

// While a run holds the lock, blctl says so for a command that talks to the manager, in text,
// JSON and doctor; inside a case (BLAPI_CASE_LOG set) it says nothing.
TEST_F(RunCasesTest, BlctlNotesTheRunningTestRun) {
  std::string cases = Cases("[long]\nargs = sleep 4000\nexpect.exit = 0\n");
  StartedProgram kit = StartLongRun(cases);
  std::string pid = std::to_string(kit.info.dwProcessId);
  std::string note = "note: a test run (run-cases, pid " + pid + ", " + cases +
                     ") owns the manager and its settings until it ends; what is changed "
                     "meanwhile is undone then\n";
  BlctlRun status = RunBlctl({"status"});
  EXPECT_TRUE(Contains(status.err, note)) << status.err;
  BlctlRun json = RunBlctl({"--json", "status"});
  nlohmann::json object = json.ErrorObject(0);
  EXPECT_EQ(object.value("note", ""), "test run") << json.err;
  EXPECT_EQ(object.value("pid", 0u), kit.info.dwProcessId) << json.err;
  BlctlRun doctor = RunBlctl({"doctor"});
  EXPECT_TRUE(Contains(doctor.out + doctor.err, "a test run (run-cases, pid " + pid))
      << doctor.out << doctor.err;
  SetEnvironmentVariableA("BLAPI_CASE_LOG", "C:\\case\\manager.log");
  BlctlRun inCase = RunBlctl({"status"});
  SetEnvironmentVariableA("BLAPI_CASE_LOG", nullptr);
  EXPECT_FALSE(Contains(inCase.err, "test run")) << inCase.err;
  EXPECT_EQ(Finish(kit).exitCode, 0u);
  BlctlRun after = RunBlctl({"status"});
  EXPECT_FALSE(Contains(after.err, "test run")) << after.err;
}

// The kit run as a CI system runs it, inside a job of its own: its job nests in that one.
TEST_F(RunCasesTest, RunsInsideAnOuterJob) {
  KernelHandle outer(CreateJobObjectA(nullptr, nullptr));
  ASSERT_TRUE(outer.IsValid());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ASSERT_TRUE(SetInformationJobObject(outer.Get(), JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits));
  std::string cases =
      Cases("[starts]\nargs = start\nexpect.exit = 0\nexpect.output = start: BL_OK\n");
  StartedProgram kit = StartKit({cases, "--", ClientPath()}, CREATE_SUSPENDED);
  ASSERT_TRUE(AssignProcessToJobObject(outer.Get(), kit.info.hProcess));
  ResumeThread(kit.info.hThread);
  KitRun run = Finish(kit);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "1 passed, 0 failed\n")) << run.output;
  EXPECT_FALSE(ReferenceManagerRuns());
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
  EXPECT_TRUE(Contains(run.output, "process " + std::to_string(GetCurrentProcessId()) + " ("))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "blapi_run_cases_tests.exe")) << run.output;
  EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(RecordExists());
}

// A reference manager the user started from a folder of their own, with its window or without
// one (holding only its single-instance mark): not the kit's, so the kit refuses, names it, and
// leaves it running.
class UsersOwnManagerTest : public RunCasesTest, public testing::WithParamInterface<bool> {};

TEST_P(UsersOwnManagerTest, MakesTheKitRefuseAndRunsOn) {
  bool withWindow = GetParam();
  std::string own = folder_ + "\\Brimlet";
  CreateDirectoryA(own.c_str(), nullptr);
  std::string program = own + "\\reference-manager.exe";
  ASSERT_TRUE(CopyFileA(ReferenceManagerPath().c_str(), program.c_str(), FALSE));
  SetEnvironmentVariableA("BLAPI_REFMGR_WINDOW_DELAY", withWindow ? nullptr : "never");
  StartedProgram manager = StartProgram(program, "\"" + program + "\"", true);
  SetEnvironmentVariableA("BLAPI_REFMGR_WINDOW_DELAY", nullptr);
  DWORD pid = manager.info.dwProcessId;
  if (withWindow) {
    ASSERT_TRUE(WaitFor([pid] { return FindManagerWindowOf(pid) != nullptr; }, 20000));
  } else {
    ASSERT_TRUE(WaitFor(
        [] {
          HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, "Local\\BrimletManagerReference.Running");
          if (mark != nullptr) {
            CloseHandle(mark);
          }
          return mark != nullptr;
        },
        20000));
  }
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  KitRun run = RunKit({Cases("[any]\nargs = exit 0\n"), "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_TRUE(Contains(run.output, "process " + std::to_string(pid) + " (" + program + ")"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "taskkill /PID " + std::to_string(pid) + " /F")) << run.output;
  EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
  EXPECT_EQ(WaitForSingleObject(manager.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ExpectSameSettings(before, TakeSnapshot());
  EXPECT_FALSE(RecordExists());
  TerminateProcess(manager.info.hProcess, 0);
  FinishProgram(manager, std::chrono::milliseconds(10000));
}

INSTANTIATE_TEST_SUITE_P(Copies, UsersOwnManagerTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "WithWindow" : "WithoutWindow";
                         });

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

// Every section name runs, each case in a folder of its own that the system can make: device
// names with and without an extension, trailing dots, names of 300 and 4,096 characters, and
// names that would share one folder.
TEST_F(RunCasesTest, EverySectionNameRunsInAFolderOfItsOwn) {
  struct Named {
    std::string section;
    std::string folder;
  };
  const Named kNames[] = {
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"aux", "_aux"},
      {"Com1", "_Com1"},
      {"lpt9.log", "_lpt9.log"},
      {"trailing dots...", "trailing_dots___"},
      {".", "_"},
      {"..", "__"},
      {std::string(300, 'x'), std::string(63, 'x')},
      {std::string(4096, 'y'), std::string(63, 'y')},
      {"a b", "a_b"},
      {"a_b", "a_b-2"},
      {"a+b", "a_b-3"},
  };
  std::string text;
  for (const Named& named : kNames) {
    text += "[" + named.section + "]\nargs = exit 0\nexpect.output = goodbye with 0\n";
  }
  std::string keep = folder_ + "\\kept";
  KitRun run = RunKit({Cases(text), "--keep", keep, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "13 passed, 0 failed\n")) << run.output;
  for (const Named& named : kNames) {
    EXPECT_TRUE(
        Contains(ReadTextFile(keep + "\\" + named.folder + "\\output.txt"), "goodbye with 0"))
        << named.folder;
  }
  int folders = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((keep + "\\*").c_str(), &found);
  for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
    std::string name = found.cFileName;
    folders += name != "." && name != ".." ? 1 : 0;
  }
  FindClose(search);
  EXPECT_EQ(folders, 13);
}

// A case's folder too long for the programs that read its paths stops the run before anything
// changes, naming the section.
TEST_F(RunCasesTest, CaseFolderTooLongIsExit2NamingTheSection) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  // 200 characters: room for [short], none for a name of 50.
  std::string keep = folder_ + "\\" + std::string(200 - folder_.size() - 1, 'k');
  std::string longName(50, 'n');
  std::string cases = Cases("[short]\nargs = exit 0\n[" + longName + "]\nargs = exit 0\n");
  KitRun run = RunKit({cases, "--keep", keep, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_TRUE(Contains(run.output, "[" + longName + "]: its folder ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "give --keep a shorter folder")) << run.output;
  EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
  EXPECT_FALSE(FileExists(keep));
  EXPECT_FALSE(FileExists(cases + ".saved-settings"));
  ExpectSameSettings(before, TakeSnapshot());
  // The case that fits runs alone.
  KitRun shortOnly = RunKit({cases, "--only", "short", "--keep", keep, "--", ClientPath()});
  EXPECT_EQ(shortOnly.exitCode, 0u) << shortOnly.output;
}

// A folder that cannot be made is reported with the system's error: --keep's (the run stops,
// the settings as they were) and a case's (that case fails, the others run).
TEST_F(RunCasesTest, FolderThatCannotBeMadeIsReportedWithItsError) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::string cases = Cases("[blocked]\nargs = exit 0\n[free]\nargs = exit 0\n");
  std::string noParent = folder_ + "\\absent\\kept";
  KitRun run = RunKit({cases, "--keep", noParent, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_TRUE(Contains(run.output, "cannot create the folder " + noParent + " (system error 3)"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
  ExpectSameSettings(before, TakeSnapshot());

  std::string keep = folder_ + "\\kept";
  ASSERT_TRUE(CreateDirectoryA(keep.c_str(), nullptr));
  WriteFile(keep + "\\blocked", "a file where the case's folder would be");
  run = RunKit({cases, "--keep", keep, "--", ClientPath()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_TRUE(Contains(run.output, "FAIL blocked: cannot create the folder " + keep +
                                       "\\blocked (system error 183)"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS free (")) << run.output;
  ExpectSameSettings(before, TakeSnapshot());
}

// How `args` reaches the program: split as a command line, with one pair of quotes around the
// whole value taken off by the profile functions.
TEST_F(RunCasesTest, ArgsAreSplitAsACommandLine) {
  struct Quoted {
    const char* args;
    const char* words;
  };
  const Quoted kArgs[] = {
      {"words a b", "[a][b]"},
      {"words \"a b\" c", "[a b][c]"},
      {"\"words a b\"", "[a][b]"},
      {"words \"a b\"", "[a b]"},
      // Quoted once more as a whole, as the case file's table says.
      {"\"\"words\" \"a b\"\"", "[a b]"},
      {"\"words \"a b\"\"", "[a b]"},
  };
  std::string text;
  for (size_t i = 0; i < sizeof kArgs / sizeof kArgs[0]; ++i) {
    text += "[case " + std::to_string(i) + "]\nargs = " + kArgs[i].args + "\n";
  }
  std::string keep = folder_ + "\\kept";
  KitRun run = RunKit({Cases(text), "--keep", keep, "--", ClientPath()});
  for (size_t i = 0; i < sizeof kArgs / sizeof kArgs[0]; ++i) {
    std::string output = ReadTextFile(keep + "\\case_" + std::to_string(i) + "\\output.txt");
    EXPECT_EQ(output.substr(0, output.find_first_of("\r\n")), kArgs[i].words) << kArgs[i].args;
  }
}

// A program started with a command line of UTF-16 words: a path outside the ANSI code page
// reaches the kit as it is.
StartedProgram StartKitWide(const std::wstring& kit, const std::vector<std::wstring>& args) {
  StartedProgram started;
  started.outPath = UniqueTemporaryPath("run-cases-out");
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE out =
      CreateFileA(started.outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);
  std::wstring line = L"\"" + kit + L"\"";
  for (const std::wstring& arg : args) {
    line += L" \"" + arg + L"\"";
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  started.start = std::chrono::steady_clock::now();
  EXPECT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &started.info))
      << GetLastError();
  CloseHandle(out);
  return started;
}

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size() + 1, L'\0');
  int length =
      MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
  return wide;
}

std::string ReadWideNamedFile(const std::wstring& path) {
  std::string text;
  FILE* file = _wfopen(path.c_str(), L"rb");
  char buffer[4096];
  for (size_t got; file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  if (file != nullptr) {
    std::fclose(file);
  }
  return text;
}

// The case file, the program, --keep and --junit in a folder whose name the ANSI code page
// (1252 here) cannot hold: each works, the manager's log too.
TEST_F(RunCasesTest, PathsOutsideTheAnsiCodePageWork) {
  const std::wstring japanese = L"\u65E5\u672C \u8A9E";
  std::wstring folder = Wide(folder_) + L"\\" + japanese;
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring client = folder + L"\\\u30AF\u30E9\u30A4\u30A2\u30F3\u30C8.exe";
  ASSERT_TRUE(CopyFileW(Wide(ClientPath()).c_str(), client.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Wide(ProgramFolder() + "BLAPI.dll").c_str(),
                        (folder + L"\\BLAPI.dll").c_str(), FALSE));
  std::wstring cases = folder + L"\\" + japanese + L".ini";
  std::string text =
      "[runs]\nargs = exit 0\nexpect.output = goodbye with 0\n"
      "[starts]\nargs = start\nexpect.output = start: BL_OK\nexpect.log = window-created\n";
  FILE* file = _wfopen(cases.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  std::wstring keep = folder + L"\\\u4FDD\u6301";
  std::wstring junit = folder + L"\\\u5831\u544A.xml";
  StartedProgram kit =
      StartKitWide(Wide(KitPath()), {cases, L"--keep", keep, L"--junit", junit, L"--", client});
  KitRun run = Finish(kit);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "PASS runs (")) << run.output;
  EXPECT_TRUE(Contains(run.output, "2 passed, 0 failed\n")) << run.output;
  EXPECT_TRUE(Contains(ReadWideNamedFile(keep + L"\\runs\\output.txt"), "goodbye with 0"));
  EXPECT_TRUE(Contains(ReadWideNamedFile(keep + L"\\starts\\manager.log"), "window-created"));
  EXPECT_TRUE(Contains(ReadWideNamedFile(junit), "<testsuite"));
}

// A run of a case file in a folder "\uFF58cases" (a fullwidth x) that the system's "best fit"
// would make its plain twin "xcases": blctl's note names the file itself, '?' for the letter in
// its text line and the name as it is in JSON, never the twin.
TEST_F(RunCasesTest, BlctlNamesTheRunsCaseFileNotItsLookAlike) {
  std::wstring folder = Wide(folder_) + L"\\\uFF58cases";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring cases = folder + L"\\long.ini";
  std::string text = "[long]\nargs = sleep 4000\nexpect.exit = 0\n";
  FILE* file = _wfopen(cases.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  StartedProgram kit = StartKitWide(Wide(KitPath()), {cases, L"--", Wide(ClientPath())});
  ASSERT_TRUE(WaitFor(ClientRuns, 20000));
  BlctlRun status = RunBlctl({"status"});
  EXPECT_TRUE(Contains(status.err, "\\?cases\\long.ini) owns the manager")) << status.err;
  EXPECT_FALSE(Contains(status.err, "xcases")) << status.err;
  BlctlRun json = RunBlctl({"--json", "status"});
  std::string utf8 = folder_ +
                     "\\\xEF\xBD\x98"
                     "cases\\long.ini";
  EXPECT_EQ(json.ErrorObject(0).value("case_file", ""), utf8) << json.err;
  EXPECT_EQ(Finish(kit).exitCode, 0u);
}

// The kit itself in such a folder: the library reads "BrimletPath" as ANSI text, so the run is
// refused before anything changes, naming the setting.
TEST_F(RunCasesTest, KitInAFolderOutsideTheAnsiCodePageIsRefusedNamingBrimletPath) {
  PutOwnSettings();
  Snapshot before = TakeSnapshot();
  std::wstring folder = Wide(folder_) + L"\\\u65E5\u672C";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  for (const char* program : {"run-cases.exe", "reference-manager.exe"}) {
    ASSERT_TRUE(CopyFileW(Wide(ProgramFolder() + program).c_str(),
                          (folder + L"\\" + Wide(program)).c_str(), FALSE));
  }
  StartedProgram kit =
      StartKitWide(folder + L"\\run-cases.exe",
                   {Wide(Cases("[any]\nargs = exit 0\n")), L"--", Wide(ClientPath())});
  KitRun run = Finish(kit);
  EXPECT_EQ(run.exitCode, 2u) << run.output;
  EXPECT_TRUE(Contains(run.output, "run-cases: BrimletPath: the kit's reference manager "))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "PASS")) << run.output;
  ExpectSameSettings(before, TakeSnapshot());
}

// A folder, or a name the system takes for a device, given as the case file: each said so.
TEST_F(RunCasesTest, FolderOrDeviceAsTheCaseFileIsNamedSo) {
  struct Given {
    std::string path;
    std::string message;
  };
  const Given kGiven[] = {
      {folder_, folder_ + ": is a folder, not a case file"},
      {folder_ + "\\con.ini", folder_ + "\\con.ini: the system takes this name for a device"},
      {"NUL", "NUL: the system takes this name for a device"},
      {folder_ + "\\lpt1", folder_ + "\\lpt1: the system takes this name for a device"},
  };
  for (const Given& given : kGiven) {
    KitRun run = RunKit({given.path, "--", ClientPath()});
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_TRUE(Contains(run.output, "run-cases: " + given.message)) << run.output;
  }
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
  EXPECT_FALSE(RecordExists());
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
                    // UTF-8 with its mark: a value the ANSI code page cannot hold.
                    BadCaseFile{"ValueOutsideTheCodePage",
                                "\xEF\xBB\xBF[a]\nargs = \xE6\x97\xA5\xE6\x9C\xAC\n",
                                "[a] args: \"??\" does not convert to the ANSI code page"},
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
