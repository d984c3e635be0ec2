// Stopping, starting and restarting the manager on the host's virtual clock: what is launched and
// how, the program path's limits, the waits' limits, and that nothing is left open.
#include "blapi.h"
#include "manager/manager_link.h"
#include "manager_settings.h"

#include "memory_control.h"
#include "process_control.h"
#include "registry_control.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform_test::Call;
using platform_test::CallCount;

const std::string kCoreKey = std::string(kSettingsBaseKey) + "\\" + manager_settings::kCoreSection;
const char kManagerPath[] = "C:\\Brimlet\\manager.exe";
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegDword = 4;

const LRESULT kAck = static_cast<LRESULT>(MANAGER_ACK);

void StorePath(const std::string& bytes, DWORD type = kRegSz) {
  platform_test::PutRegistryValue(kCoreKey, manager_settings::kPathValue, type, bytes);
}

// A manager that acknowledges the quit and closes its window `closeDelayMs` later.
HWND ManagerClosingAfter(DWORD closeDelayMs) {
  return platform_test::CreateTopLevelWindow(
      MANAGER_WINDOW_CLASS, [closeDelayMs](HWND self, UINT message, WPARAM command, LPARAM) {
        if (message == MANAGER_API_MESSAGE && command == CMD_QUIT) {
          platform_test::DestroyTopLevelWindowAt(self, platform_test::Now() + closeDelayMs);
          return kAck;
        }
        return LRESULT{0};
      });
}

// A manager that answers the quit with `quitReply`, and closes its window then only when `closes`.
HWND ManagerReplying(LRESULT quitReply, bool closes) {
  return platform_test::CreateTopLevelWindow(
      MANAGER_WINDOW_CLASS, [quitReply, closes](HWND self, UINT message, WPARAM command, LPARAM) {
        if (message == MANAGER_API_MESSAGE && command == CMD_QUIT) {
          if (closes) {
            platform_test::DestroyTopLevelWindow(self);
          }
          return quitReply;
        }
        return LRESULT{0};
      });
}

LRESULT Silent(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Launches succeed and the started manager's window appears `delayMs` later.
void LaunchesShowWindowAfter(DWORD delayMs) {
  platform_test::SucceedLaunchesWithWindow(MANAGER_WINDOW_CLASS, delayMs, Silent);
}

class ProcessControl : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(platform_test::OpenProcessHandles(), 0u);
    EXPECT_EQ(platform_test::OpenRegistryKeyCount(), 0u);
  }
};

TEST_F(ProcessControl, UnknownActionsSendAndLaunchNothing) {
  ManagerReplying(kAck, true);
  for (DWORD action : {3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(BlSetAppStatus(action, 0), BL_ERR_BAD_APP_ACTION) << action;
  }
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
  EXPECT_TRUE(platform_test::Launches().empty());
}

TEST_F(ProcessControl, StopWithoutManagerReturnsAtOnce) {
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
  EXPECT_EQ(CallCount(Call::Sleep), 0u);
}

TEST_F(ProcessControl, StopAsksTheManagerToQuitAndWaitsForItsWindow) {
  ManagerClosingAfter(1500);
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
  EXPECT_EQ(CallCount(Call::Sleep), 15u);
  EXPECT_TRUE(platform_test::Launches().empty());
}

TEST_F(ProcessControl, StopFailsWhenTheQuitIsRefusedWithoutWaiting) {
  ManagerReplying(0, true);  // closes, but did not acknowledge
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_ERR_STOP_FAILED);
  EXPECT_EQ(CallCount(Call::Sleep), 0u);
}

TEST_F(ProcessControl, StopFailsAfterSixtyPollsWhenTheWindowStays) {
  ManagerReplying(kAck, false);
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_ERR_STOP_FAILED);
  EXPECT_EQ(CallCount(Call::Sleep), 61u);
  EXPECT_EQ(platform_test::Now(), 6100u);
}

TEST_F(ProcessControl, StartWithTheManagerRunningReadsAndLaunchesNothing) {
  ManagerReplying(kAck, true);
  StorePath(std::string(kManagerPath) + '\0');
  EXPECT_EQ(BlSetAppStatus(APP_START, LAUNCH_FLAG_D), BL_OK);
  EXPECT_TRUE(platform_test::Launches().empty());
  EXPECT_TRUE(platform_test::RegistryCalls().empty());
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
}

TEST_F(ProcessControl, StartLaunchesThePathWithTheSwitchesOnly) {
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(250);

  EXPECT_EQ(BlSetAppStatus(APP_START, 0x113), BL_OK);
  EXPECT_EQ(CallCount(Call::Sleep), 3u);  // the window appears during the third sleep

  auto launches = platform_test::Launches();
  ASSERT_EQ(launches.size(), 1u);
  const platform_test::ProcessLaunch& launch = launches[0];
  EXPECT_EQ(launch.applicationName, kManagerPath);
  EXPECT_EQ(launch.commandLine, " -d -v -l1");
  EXPECT_TRUE(launch.processAttributesNull);
  EXPECT_TRUE(launch.threadAttributesNull);
  // The manager gets none of the caller's handles: no inheritance, and three null standard
  // handles that the start-up flags say are meant.
  EXPECT_EQ(launch.inheritHandles, FALSE);
  // Normal priority, detached from the caller's console: 0x28.
  EXPECT_EQ(launch.creationFlags, 0x28u);
  EXPECT_EQ(launch.creationFlags, static_cast<DWORD>(NORMAL_PRIORITY_CLASS | DETACHED_PROCESS));
  EXPECT_TRUE(launch.environmentNull);
  EXPECT_TRUE(launch.currentDirectoryNull);
  EXPECT_EQ(launch.startupInfo.cb, sizeof(STARTUPINFOA));
  EXPECT_EQ(launch.startupInfo.dwFlags,
            static_cast<DWORD>(STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES));
  EXPECT_EQ(launch.startupInfo.wShowWindow, SW_SHOWDEFAULT);
  EXPECT_EQ(launch.startupInfo.lpDesktop, nullptr);
  EXPECT_EQ(launch.startupInfo.hStdInput, nullptr);
  EXPECT_EQ(launch.startupInfo.hStdOutput, nullptr);
  EXPECT_EQ(launch.startupInfo.hStdError, nullptr);
}

struct SwitchCase {
  DWORD flags;
  const char* commandLine;
};

TEST_F(ProcessControl, LaunchFlagsChooseTheSwitchesInTheirOrder) {
  const SwitchCase cases[] = {
      {0, ""},
      {0x1, " -r"},
      {0x2, " -d"},
      {0x3, " -d"},
      {0x113, " -d -v -l1"},
      {0x200, " -l2"},
      {0x10000, " -c"},
      {0x10311, " -r -v -l1 -l2 -c"},
      {0xFFFFFFFF, " -d -v -l1 -l2 -c"},
      {0xFFFEFCEC, ""},  // every bit that chooses nothing
  };
  for (const SwitchCase& c : cases) {
    platform_test::Reset();
    StorePath(std::string(kManagerPath) + '\0');
    LaunchesShowWindowAfter(0);
    EXPECT_EQ(BlSetAppStatus(APP_START, c.flags), BL_OK);
    auto launches = platform_test::Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].commandLine, c.commandLine) << std::hex << c.flags;
  }
}

TEST_F(ProcessControl, RestartWithoutManagerLaunchesIt) {
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(0);
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, LAUNCH_FLAG_V), BL_OK);
  ASSERT_EQ(platform_test::Launches().size(), 1u);
  EXPECT_EQ(platform_test::Launches()[0].commandLine, " -v");
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
}

TEST_F(ProcessControl, RestartLaunchesAfterARefusedQuitWhoseWindowCloses) {
  ManagerReplying(0, true);
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(0);
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, 0), BL_OK);
  EXPECT_EQ(platform_test::Launches().size(), 1u);
}

TEST_F(ProcessControl, RestartFailsWithoutLaunchingWhenTheWindowStays) {
  ManagerReplying(0, false);
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(0);
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, 0), BL_ERR_STOP_FAILED);
  EXPECT_TRUE(platform_test::Launches().empty());
  EXPECT_EQ(CallCount(Call::Sleep), 61u);
}

TEST_F(ProcessControl, StartFailsWhenTheWindowNeverAppears) {
  StorePath(std::string(kManagerPath) + '\0');
  platform_test::SucceedLaunches();
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_ERR_LAUNCH_FAILED);
  EXPECT_EQ(CallCount(Call::Sleep), 1201u);
  EXPECT_EQ(platform_test::Now(), 120100u);
  EXPECT_EQ(platform_test::Launches().size(), 1u);
}

TEST_F(ProcessControl, StartSeesAWindowThatAppearsByTheLastLook) {
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(120000);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(CallCount(Call::Sleep), 1200u);
}

// The longest a restart can take: the window goes at the 60th look after the quit, and the
// started manager's window never appears.
TEST_F(ProcessControl, WorstRestartTakesSixtyAndTwelveHundredAndOneSleeps) {
  ManagerClosingAfter(6000);
  StorePath(std::string(kManagerPath) + '\0');
  platform_test::SucceedLaunches();
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, 0), BL_ERR_LAUNCH_FAILED);
  EXPECT_EQ(CallCount(Call::Sleep), 60u + 1201u);
  EXPECT_EQ(platform_test::Now(), 126100u);
}

// A refused process creation ends the start at once, before any wait: launches refused as they
// are until a test scripts them, and a failure asked for over a launch that would start.
TEST_F(ProcessControl, FailedProcessCreationIsALaunchFailure) {
  StorePath(std::string(kManagerPath) + '\0');
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_ERR_LAUNCH_FAILED);
  platform_test::SucceedLaunches();
  platform_test::Fail(platform_test::FaultPoint::CreateProcessA);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_ERR_LAUNCH_FAILED);
  EXPECT_EQ(CallCount(Call::Sleep), 0u);
  std::vector<platform_test::ProcessLaunch> launches = platform_test::Launches();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_FALSE(launches[0].succeeded);
  EXPECT_FALSE(launches[1].succeeded);
}

struct PathCase {
  const char* name;
  bool stored;
  std::string bytes;
  DWORD type;
  DWORD result;
  std::string launchedPath;  // when launched
};

std::ostream& operator<<(std::ostream& out, const PathCase& c) { return out << c.name; }

class ManagerPath : public ProcessControl, public testing::WithParamInterface<PathCase> {};

TEST_P(ManagerPath, DecidesWhatIsLaunched) {
  const PathCase& c = GetParam();
  if (c.stored) {
    StorePath(c.bytes, c.type);
  }
  // Creation succeeds for any non-empty path, so the result shows what the path read gave.
  LaunchesShowWindowAfter(0);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), c.result);
  auto launches = platform_test::Launches();
  if (c.result == BL_ERR_NO_PATH) {
    EXPECT_TRUE(launches.empty());
  } else {
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].applicationName, c.launchedPath);
  }
}

const std::string k511(511, 'p');
const std::string k512(512, 'p');

INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerPath,
    testing::Values(
        // A missing value reads as the empty path, which no process is created from.
        PathCase{"Missing", false, "", kRegSz, BL_ERR_LAUNCH_FAILED, ""},
        PathCase{"Empty", true, std::string(1, '\0'), kRegSz, BL_ERR_LAUNCH_FAILED, ""},
        PathCase{"Terminated", true, std::string(kManagerPath) + '\0', kRegSz, BL_OK, kManagerPath},
        PathCase{"WithoutTerminator", true, kManagerPath, kRegSz, BL_OK, kManagerPath},
        PathCase{"FillsTheBufferWithItsTerminator", true, k511 + '\0', kRegSz, BL_OK, k511},
        PathCase{"TooLongWithItsTerminator", true, k512 + '\0', kRegSz, BL_ERR_NO_PATH, ""},
        // 512 bytes fit the read; the path still ends inside the block.
        PathCase{"FillsTheBufferWithoutTerminator", true, k512, kRegSz, BL_OK, k512},
        PathCase{"WrongType", true, std::string("\x01\x00\x00\x00", 4), kRegDword, BL_ERR_NO_PATH,
                 ""}),
    [](const testing::TestParamInfo<PathCase>& param) { return std::string(param.param.name); });

TEST_F(ProcessControl, RegistryFailureOfThePathReadIsNoPath) {
  StorePath(std::string(kManagerPath) + '\0');
  platform_test::Fail(platform_test::FaultPoint::RegOpenKeyExA, 1, false,
                      5 /* ERROR_ACCESS_DENIED */);
  LaunchesShowWindowAfter(0);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_ERR_NO_PATH);
  EXPECT_TRUE(platform_test::Launches().empty());
}

// The program path's buffer cannot grow to 512 bytes: the read is not offered more room than the
// block has, the path counts as unreadable, and nothing is launched.
TEST_F(ProcessControl, PathBufferThatCannotGrowIsNoPath) {
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(0);
  platform_test::Fail(platform_test::FaultPoint::GlobalReAlloc);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_ERR_NO_PATH);
  EXPECT_TRUE(platform_test::Launches().empty());
  EXPECT_TRUE(platform_test::RegistryCalls().empty());
}

TEST_F(ProcessControl, PathBufferWithoutAnyBlockIsNoPath) {
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(0);
  platform_test::Fail(platform_test::FaultPoint::GlobalAlloc, 1, true);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_ERR_NO_PATH);
  EXPECT_TRUE(platform_test::Launches().empty());
}

// The command line's storage cannot be had: the manager is not started without the switches
// asked for. With no switch asked for, nothing is missing and the launch goes ahead.
TEST_F(ProcessControl, CommandLineThatCannotBeBuiltLaunchesNothing) {
  StorePath(std::string(kManagerPath) + '\0');
  LaunchesShowWindowAfter(0);
  platform_test::Fail(platform_test::FaultPoint::GlobalAlloc, 2, true);  // all but the path's
  EXPECT_EQ(BlSetAppStatus(APP_START, LAUNCH_FLAG_D), BL_ERR_LAUNCH_FAILED);
  EXPECT_TRUE(platform_test::Launches().empty());

  platform_test::Fail(platform_test::FaultPoint::GlobalAlloc, 2);  // the command line's
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  ASSERT_EQ(platform_test::Launches().size(), 1u);
  EXPECT_EQ(platform_test::Launches()[0].commandLine, "");
}

}  // namespace
