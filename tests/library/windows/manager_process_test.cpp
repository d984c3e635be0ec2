// BlSetAppStatus and the listener exports against the reference manager in a process of its own:
// what is launched and with which command line, stop, start and restart with their failures, and
// the program path's limits. The library's code is linked in; the manager is real. Waits of the
// real clock stay short, save the one stop that must wait out its 6 seconds.
#include "blapi.h"

#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using std::chrono::milliseconds;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

// Each test starts with no settings and no manager, the program path set to the reference
// manager, and the manager's log going to a file of the test's own; it leaves none of them.
class ManagerProcess : public testing::Test {
 protected:
  void SetUp() override {
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
    logPath_ = UniqueTemporaryPath("manager-process") + ".log";
    log_ = std::make_unique<ScopedEnvironmentVariable>("BLAPI_REFMGR_LOG", logPath_);
  }

  void TearDown() override {
    EndManagerProcesses();
    EXPECT_TRUE(test_registry::DeleteSettings());
    DeleteFileA(logPath_.c_str());
  }

  static void StorePath(const std::string& path) {
    test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection), manager_settings::kPathValue, path);
  }
  static void StoreManagerPath() { StorePath(ReferenceManagerPath()); }

  std::vector<ManagerLogLine> Log(const std::string& event) const {
    return LogLinesOf(ReadManagerLog(logPath_), event);
  }

  // The command line of the one manager started so far.
  std::string StartedCommandLine() const {
    std::vector<ManagerLogLine> starts = Log("start");
    EXPECT_EQ(starts.size(), 1u);
    return starts.empty() ? "(none)" : starts.front().Field("command-line");
  }

  std::string logPath_;
  std::unique_ptr<ScopedEnvironmentVariable> log_;
};

TEST_F(ManagerProcess, StartLaunchesWithTheSwitchesTheFlagsChoose) {
  struct Case {
    DWORD flags;
    const char* commandLine;
  };
  const std::string quotedPath = "\"" + ReferenceManagerPath() + "\"";
  const Case cases[] = {
      {0, quotedPath.c_str()},  // an empty command line gives the program its own quoted path
      {0x1, " -r"},
      {0x3, " -d"},
      {0x113, " -d -v -l1"},
      {0x200, " -l2"},
      {0x10000, " -c"},
  };
  StoreManagerPath();
  for (const Case& c : cases) {
    DeleteFileA(logPath_.c_str());
    ASSERT_EQ(BlSetAppStatus(APP_START, c.flags), BL_OK) << std::hex << c.flags;
    EXPECT_NE(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
    EXPECT_EQ(StartedCommandLine(), c.commandLine) << std::hex << c.flags;
    ASSERT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
    EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
  }
}

TEST_F(ManagerProcess, StartWhileRunningLaunchesNoSecondManager) {
  StoreManagerPath();
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlSetAppStatus(APP_START, LAUNCH_FLAG_D), BL_OK);
  EXPECT_EQ(Log("start").size(), 1u);
  EXPECT_EQ(ManagerWindowProcesses().size(), 1u);
}

TEST_F(ManagerProcess, RestartWithoutManagerLaunchesIt) {
  StoreManagerPath();
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, LAUNCH_FLAG_V), BL_OK);
  EXPECT_EQ(StartedCommandLine(), " -v");
}

TEST_F(ManagerProcess, RestartStopsTheRunningManagerAndStartsANewOne) {
  StoreManagerPath();
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, LAUNCH_FLAG_C), BL_OK);
  std::vector<ManagerLogLine> starts = Log("start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[0].Pid(), starts[1].Pid());
  EXPECT_EQ(starts[1].Field("command-line"), " -c");
  EXPECT_EQ(Log("exit").size(), 1u);  // the first one, after its acknowledged quit
}

TEST_F(ManagerProcess, StopFailsWhenTheQuitIsRefused) {
  StoreManagerPath();
  ScopedEnvironmentVariable refuse("BLAPI_REFMGR_QUIT", "refuse");
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_ERR_STOP_FAILED);
  EXPECT_NE(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
}

// A refused quit fails a stop, but a restart goes on when the window closes in time anyway.
TEST_F(ManagerProcess, RestartLaunchesAfterARefusedQuitWhoseWindowCloses) {
  StoreManagerPath();
  ScopedEnvironmentVariable refuse("BLAPI_REFMGR_QUIT", "refuse-close");
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, 0), BL_OK);
  EXPECT_EQ(Log("start").size(), 2u);
}

TEST_F(ManagerProcess, StopFailsAfterAboutSixSecondsWhenTheWindowStays) {
  StoreManagerPath();
  ScopedEnvironmentVariable never("BLAPI_REFMGR_CLOSE_DELAY", "never");
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_ERR_STOP_FAILED);
  auto waited = std::chrono::steady_clock::now() - began;
  // Reported, not asserted: the limit itself is tested on the host's virtual clock.
  RecordProperty("stop_wait_ms",
                 static_cast<int>(std::chrono::duration_cast<milliseconds>(waited).count()));
  EXPECT_NE(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
}

TEST_F(ManagerProcess, StopWithoutManagerSucceeds) {
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
}

TEST_F(ManagerProcess, UnknownActionLaunchesNothing) {
  StoreManagerPath();
  EXPECT_EQ(BlSetAppStatus(3, 0), BL_ERR_BAD_APP_ACTION);
  EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_TRUE(Log("start").empty());
}

TEST_F(ManagerProcess, PathSettingDecidesTheLaunch) {
  struct Case {
    const char* name;
    void (*store)();
    DWORD result;
  };
  const Case cases[] = {
      {"missing", [] {}, BL_ERR_LAUNCH_FAILED},
      {"empty", [] { StorePath(""); }, BL_ERR_LAUNCH_FAILED},
      {"a folder", [] { StorePath("C:\\windows"); }, BL_ERR_LAUNCH_FAILED},
      {"no such program", [] { StorePath("C:\\windows\\no-such-manager.exe"); },
       BL_ERR_LAUNCH_FAILED},
      {"512 characters", [] { StorePath(std::string(512, 'p')); }, BL_ERR_NO_PATH},
      {"1000 characters", [] { StorePath(std::string(1000, 'p')); }, BL_ERR_NO_PATH},
      {"wrong type", [] { test_registry::PutNumber(test_registry::SectionKey(manager_settings::kCoreSection), manager_settings::kPathValue, 1); },
       BL_ERR_NO_PATH},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test_registry::DeleteSettings());
    c.store();
    EXPECT_EQ(BlSetAppStatus(APP_START, 0), c.result) << c.name;
    EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr) << c.name;
  }
}

// The listener exports with the real manager running: the toggle goes to it, the manager stores
// the flag, and the library confirms it by reading the setting back.
TEST_F(ManagerProcess, ListenersSwitchThroughTheRunningManager) {
  StoreManagerPath();
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_OK);
  EXPECT_EQ(BlSetCommStatus(CONN_LOCAL, 0), BL_OK);
  EXPECT_EQ(BlSetCommStatus(CONN_NETWORK, 0), BL_OK);  // already off: nothing sent
  DWORD state = 99;
  EXPECT_EQ(BlGetCommStatus(CONN_MODEM, &state), BL_OK);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(BlGetCommStatus(CONN_LOCAL, &state), BL_OK);
  EXPECT_EQ(state, 0u);
  std::vector<ManagerLogLine> toggles = Log("toggle");
  ASSERT_EQ(toggles.size(), 2u);
  EXPECT_EQ(toggles[0].Field("listener"), "Modem");
  EXPECT_EQ(toggles[1].Field("listener"), "Local");
  DWORD stored = 0;
  EXPECT_TRUE(test_registry::ReadNumber(test_registry::SectionKey(manager_settings::kListenerSection), "Modem", &stored));
  EXPECT_EQ(stored, 1u);
}

TEST_F(ManagerProcess, ListenerSwitchNotStoredByTheManagerIsNotConfirmed) {
  StoreManagerPath();
  ScopedEnvironmentVariable noStore("BLAPI_REFMGR_NO_STORE", "modem");
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_NOT_CONFIRMED);
  EXPECT_EQ(Log("toggle").size(), 1u);
  EXPECT_FALSE(test_registry::GetValue(test_registry::SectionKey(manager_settings::kListenerSection), "Modem").has_value());
}

TEST_F(ManagerProcess, MessagesReachTheStartedManager) {
  StoreManagerPath();
  ScopedEnvironmentVariable quiet("BLAPI_REFMGR_QUIET", "1");
  ASSERT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(BlCheckApiStatus(), BL_OK);
  DWORD sync = 7;
  EXPECT_EQ(BlGetSyncStatus(&sync), BL_OK);
  EXPECT_EQ(sync, 0u);
  EXPECT_EQ(BlDisplayLog(5), BL_OK);
  EXPECT_EQ(BlDisplayFileLink(0xFFFFFFFF), BL_OK);
  std::vector<ManagerLogLine> messages = Log("message");
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2].Field("lparam"), "0x00000005");
  EXPECT_EQ(messages[3].Field("lparam"), "0xFFFFFFFF");
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
  EXPECT_EQ(BlCheckApiStatus(), BL_ERR_NOT_RUNNING);
}

}  // namespace
