// BLAPI.dll under Wine, loaded as a client loads it: the system's reason that each failure of a
// start, a stop and a listener switch leaves in the thread's last error, against the real
// registry, the real CreateProcessA and the reference manager; and a caller whose output goes
// into a pipe, which the started manager must not hold open. Only waits that a real clock ends
// quickly are run here; the 6 s and 120 s limits are the host build's.
#include "blapi.h"

#include "owned_handle.h"
#include "support/blapi_module.h"
#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_process.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

// No reason the library reports has this value.
constexpr DWORD kSentinel = 0x5E471E1u;

const std::string kCoreKey = test_registry::SectionKey(manager_settings::kCoreSection);
const std::string kListenerKey = test_registry::SectionKey(manager_settings::kListenerSection);

// The folder this program was started from, with its trailing backslash: blctl.exe, BLAPI.dll
// and the reference manager are built into it.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

struct Outcome {
  DWORD result;
  DWORD lastError;
};

// Each test starts and ends with no settings and no manager.
class LastErrorUnderWine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(blapi_.Loaded()) << "BLAPI.dll: error " << blapi_.LoadError();
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
  }

  void TearDown() override {
    EndManagerProcesses();
    EXPECT_TRUE(test_registry::DeleteSettings());
  }

  static void StorePath(const std::string& path) {
    test_registry::PutText(kCoreKey, manager_settings::kPathValue, path);
  }

  // BlSetAppStatus with the sentinel set before it, and the last error it leaves.
  Outcome SetAppStatus(DWORD action) {
    SetLastError(kSentinel);
    DWORD result = blapi_.BlSetAppStatus(action, 0);
    return {result, GetLastError()};
  }

  // A start. Wine on a heavily loaded machine now and then refuses a process creation with
  // ERROR_INTERNAL_ERROR that succeeds when asked again; that refusal is not a case under test,
  // so the start is tried again a few times while it is the reason.
  Outcome Start() {
    Outcome outcome = SetAppStatus(APP_START);
    for (int retry = 0; retry < 3 && outcome.result == BL_ERR_LAUNCH_FAILED &&
                        outcome.lastError == ERROR_INTERNAL_ERROR;
         ++retry) {
      outcome = SetAppStatus(APP_START);
    }
    return outcome;
  }

  BlapiModule blapi_;
};

TEST_F(LastErrorUnderWine, StartFromAPathToNothingGivesCreateProcessAsError) {
  StorePath("C:\\windows\\no-such-manager.exe");
  Outcome outcome = Start();
  EXPECT_EQ(outcome.result, BL_ERR_LAUNCH_FAILED);
  // A missing file, or a missing folder on the way to it.
  EXPECT_TRUE(outcome.lastError == ERROR_FILE_NOT_FOUND ||
              outcome.lastError == ERROR_PATH_NOT_FOUND)
      << outcome.lastError;
  EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
}

TEST_F(LastErrorUnderWine, StartFromAFolderGivesCreateProcessAsError) {
  StorePath("C:\\windows");
  Outcome outcome = Start();
  EXPECT_EQ(outcome.result, BL_ERR_LAUNCH_FAILED);
  EXPECT_EQ(outcome.lastError, static_cast<DWORD>(ERROR_INVALID_HANDLE));  // Wine's answer
}

// A missing value reads as the empty path, which CreateProcessA refuses.
TEST_F(LastErrorUnderWine, StartWithoutAPathGivesPathNotFound) {
  Outcome outcome = Start();
  EXPECT_EQ(outcome.result, BL_ERR_LAUNCH_FAILED);
  EXPECT_EQ(outcome.lastError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(LastErrorUnderWine, UnreadablePathGivesTheStoresReason) {
  struct Case {
    const char* name;
    void (*store)();
    DWORD lastError;
  };
  const Case cases[] = {
      {"512 characters", [] { StorePath(std::string(512, 'p')); }, ERROR_MORE_DATA},
      {"a number", [] { test_registry::PutNumber(kCoreKey, manager_settings::kPathValue, 1); },
       ERROR_UNSUPPORTED_TYPE},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test_registry::DeleteSettings());
    c.store();
    Outcome outcome = SetAppStatus(APP_START);
    EXPECT_EQ(outcome.result, BL_ERR_NO_PATH) << c.name;
    EXPECT_EQ(outcome.lastError, c.lastError) << c.name;
  }
}

TEST_F(LastErrorUnderWine, RefusedQuitGivesRequestRefused) {
  StorePath(ReferenceManagerPath());
  ScopedEnvironmentVariable refuse("BLAPI_REFMGR_QUIT", "refuse");
  ASSERT_EQ(Start().result, BL_OK);
  Outcome outcome = SetAppStatus(APP_STOP);
  EXPECT_EQ(outcome.result, BL_ERR_STOP_FAILED);
  EXPECT_EQ(outcome.lastError, static_cast<DWORD>(ERROR_REQUEST_REFUSED));
  EXPECT_NE(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
}

// A flag stored as text blocks every offline switch of its listener, and the reason says so;
// the text is never overwritten.
TEST_F(LastErrorUnderWine, ListenerFlagStoredAsTextIsReportedAndLeftInPlace) {
  test_registry::PutText(kListenerKey, "Modem", "0");
  SetLastError(kSentinel);
  EXPECT_EQ(blapi_.BlSetCommStatus(CONN_MODEM, 1), BL_ERR_SETTING_WRITE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNSUPPORTED_TYPE));
  std::optional<test_registry::StoredValue> stored = test_registry::GetValue(kListenerKey, "Modem");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(stored->data, test_registry::Raw("0\0"));
}

TEST_F(LastErrorUnderWine, BadArgumentsGiveInvalidParameter) {
  SetLastError(kSentinel);
  EXPECT_EQ(blapi_.BlSetAppStatus(3, 0), BL_ERR_BAD_APP_ACTION);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(kSentinel);
  EXPECT_EQ(blapi_.BlGetCommStatus(CONN_LOCAL, nullptr), BL_ERR_NULL_ARG);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Reads the pipe until every writer has closed its end, or until `deadline`; false at the
// deadline. Polls, so that a writer that never closes cannot keep the test waiting.
bool ReadUntilClosed(HANDLE pipe, steady_clock::time_point deadline, std::string* text) {
  while (steady_clock::now() < deadline) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      return true;  // ERROR_BROKEN_PIPE: no writer is left
    }
    if (available == 0) {
      std::this_thread::sleep_for(milliseconds(20));
      continue;
    }
    std::vector<char> chunk(available);
    DWORD read = 0;
    if (!ReadFile(pipe, chunk.data(), available, &read, nullptr)) {
      return true;
    }
    text->append(chunk.data(), read);
  }
  return false;
}

struct PipelineRun {
  bool started = false;  // blctl itself could be started
  DWORD error = 0;       // why not
  bool closed = false;   // the pipe closed in time
  DWORD exitCode = 0;
  std::string output;
};

// Runs `blctl <arguments>` with its standard output and error in a pipe that this process reads
// until every writer has closed its end, or for 60 s at most.
PipelineRun RunBlctlInPipe(const std::string& arguments) {
  PipelineRun run;
  KernelHandle readEnd;
  KernelHandle writeEnd;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inheritable, 0) ||
      !SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0)) {
    run.error = GetLastError();
    return run;
  }
  std::string program = ProgramFolder() + "blctl.exe";
  std::string line = "\"" + program + "\" " + arguments;
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd.Get();
  startup.hStdError = writeEnd.Get();
  PROCESS_INFORMATION info = {};
  run.started = StartTestProcess(program.c_str(), commandLine.data(), TRUE, 0, nullptr, &startup,
                                 &info) != FALSE;
  if (!run.started) {
    run.error = GetLastError();
    return run;
  }
  KernelHandle process(info.hProcess);
  CloseHandle(info.hThread);
  writeEnd.Close();  // blctl's copy, and whatever holds one after it, is all that is left

  // Far beyond a start's few hundred milliseconds; the manager, once started, never exits by
  // itself, so a pipe it held would stay open past any bound.
  run.closed =
      ReadUntilClosed(readEnd.Get(), steady_clock::now() + std::chrono::seconds(60), &run.output);
  if (WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.Get(), &run.exitCode)) {
    run.exitCode = STILL_ACTIVE;
  }
  return run;
}

// `blctl app start` with its standard output and error in a pipe, as a script reads them: the
// pipe closes when blctl ends, although the manager it started runs on, because the manager
// holds none of its handles.
TEST_F(LastErrorUnderWine, PipelineOverAppStartEndsWhileTheManagerRunsOn) {
  StorePath(ReferenceManagerPath());
  PipelineRun run = RunBlctlInPipe("app start");
  // A launch that Wine refused under load (blctl failed, and no manager came) is asked again.
  for (int retry = 0;
       retry < 2 && run.started && run.exitCode != 0 && ManagerWindowProcesses().empty(); ++retry) {
    run = RunBlctlInPipe("app start");
  }
  ASSERT_TRUE(run.started) << "blctl.exe: error " << run.error;
  EXPECT_TRUE(run.closed) << "the pipe stayed open; blctl printed: " << run.output;
  EXPECT_EQ(run.exitCode, 0u) << run.output;

  EXPECT_EQ(ManagerWindowProcesses().size(), 1u);
  EXPECT_EQ(blapi_.BlCheckApiStatus(), BL_OK);
  EXPECT_EQ(blapi_.BlSetAppStatus(APP_STOP, 0), BL_OK);
}

}  // namespace
