// A manager that goes away in the middle of a call, on the host's stand-in: its window destroyed
// between the library's FindWindowA and its SendMessageA, lost while a start waits for it (on the
// virtual clock), and a window procedure that does not return while other calls go on.
#include "blapi.h"

#include "process_control.h"
#include "registry_control.h"
#include "support/case_name.h"
#include "support/scripted_manager.h"
#include "support/test_registry.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using platform_test::Call;
using platform_test::CallCount;

const LRESULT kAck = static_cast<LRESULT>(MANAGER_ACK);
const std::string kManagerKey = test_registry::SectionKey(manager_settings::kListenerSection);
constexpr DWORD kUntouched = 0xA5A5A5A5;
constexpr DWORD kRefreshReply = 0x1234;

void StoreManagerPath() {
  test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection),
                         manager_settings::kPathValue, "C:\\Brimlet\\manager.exe");
}

// A manager that answers as a well-behaved one does, with replies that a send to a window that
// has gone away (0) cannot be mistaken for.
void ScriptUsualReplies(ScriptedManager& manager) {
  manager.SetReply(CMD_STATUS, kAck);
  manager.SetReply(CMD_QUIT, kAck);
  manager.SetReply(CMD_SYNC_STATUS, 5);
  manager.SetReply(CMD_REFRESH_CONDUITS, kRefreshReply);
  manager.CloseOnQuit();
}

// Destroys the manager's window inside the next FindWindowA, after it has found the window: the
// library then sends to a window that is no longer there, and the send gives 0.
void LoseManagerAfterTheNextLookUp(ScriptedManager& manager) {
  platform_test::RunInsideFindWindow(1, [&manager] { manager.Close(); });
}

class ManagerGone : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(platform_test::OpenRegistryKeyCount(), 0u);
    EXPECT_EQ(platform_test::OpenProcessHandles(), 0u);
  }
};

struct GoneCase {
  const char* name;
  DWORD (*call)(DWORD* value);  // `value` is the output of the calls that have one
  DWORD goneResult;             // the reply is 0
  DWORD goneValue;              // in `value` afterwards
  DWORD noManagerResult;
  DWORD usualResult;
  DWORD usualValue;
};

std::ostream& operator<<(std::ostream& out, const GoneCase& c) { return out << c.name; }

class ManagerGoneBeforeTheSend : public ManagerGone,
                                 public testing::WithParamInterface<GoneCase> {};

// Each call returns what it gives for a reply of 0, and the calls after it answer as usual: with
// no manager, and with a new one.
TEST_P(ManagerGoneBeforeTheSend, CallAnswersAsForAReplyOfZero) {
  const GoneCase& c = GetParam();
  {
    ScriptedManager manager;
    ScriptUsualReplies(manager);
    LoseManagerAfterTheNextLookUp(manager);
    DWORD value = kUntouched;
    EXPECT_EQ(c.call(&value), c.goneResult);
    EXPECT_EQ(value, c.goneValue);
    EXPECT_EQ(CallCount(Call::SendMessageA), 1u);  // made, but to a window already gone
    EXPECT_TRUE(manager.Received().empty());
    EXPECT_EQ(CallCount(Call::Sleep), 0u);
  }
  DWORD value = kUntouched;
  EXPECT_EQ(c.call(&value), c.noManagerResult);
  ScriptedManager next;
  ScriptUsualReplies(next);
  value = kUntouched;
  EXPECT_EQ(c.call(&value), c.usualResult);
  EXPECT_EQ(value, c.usualValue);
  EXPECT_EQ(next.Received().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMessage, ManagerGoneBeforeTheSend,
    testing::Values(GoneCase{"CheckApiStatus", [](DWORD*) { return BlCheckApiStatus(); },
                             BL_ERR_NOT_CONFIRMED, kUntouched, BL_ERR_NOT_RUNNING, BL_OK,
                             kUntouched},
                    GoneCase{"GetSyncStatus", [](DWORD* value) { return BlGetSyncStatus(value); },
                             BL_OK, 0, BL_ERR_NOT_RUNNING, BL_OK, 1},
                    GoneCase{"ResetComm", [](DWORD*) { return BlResetComm(); }, BL_OK, kUntouched,
                             BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
                    GoneCase{"DisplayCustomDlg", [](DWORD*) { return BlDisplayCustomDlg(); }, BL_OK,
                             kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
                    GoneCase{"DisplaySetupDlg", [](DWORD*) { return BlDisplaySetupDlg(); }, BL_OK,
                             kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
                    GoneCase{"DisplayLog", [](DWORD*) { return BlDisplayLog(7); }, BL_OK,
                             kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
                    GoneCase{"DisplayFileLink", [](DWORD*) { return BlDisplayFileLink(7); }, BL_OK,
                             kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
                    GoneCase{"RefreshConduitInfo", [](DWORD*) { return BlRefreshConduitInfo(); }, 0,
                             kUntouched, BL_ERR_NOT_RUNNING, kRefreshReply, kUntouched},
                    // The quit's reply of 0 is a refusal: no wait follows.
                    GoneCase{"Stop", [](DWORD*) { return BlSetAppStatus(APP_STOP, 0); },
                             BL_ERR_STOP_FAILED, kUntouched, BL_OK, BL_OK, kUntouched}),
    CaseName());

// The toggle went nowhere, so the flag read back is not the one wanted; the library wrote
// nothing itself, since it had found the window.
TEST_F(ManagerGone, ListenerToggleToAGoneWindowIsNotConfirmed) {
  {
    ScriptedManager manager;
    LoseManagerAfterTheNextLookUp(manager);
    EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_NOT_CONFIRMED);
    EXPECT_TRUE(manager.Received().empty());
    EXPECT_FALSE(test_registry::KeyExists(kManagerKey));
  }
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_OK);  // no manager now: written directly
  EXPECT_EQ(test_registry::GetValue(kManagerKey, "Modem")->data, test_registry::NumberBytes(1));
}

// A restart ignores the quit's reply: the window is gone, so it goes on to start a new manager.
TEST_F(ManagerGone, RestartWhoseQuitFindsNoWindowStartsANewManager) {
  StoreManagerPath();
  platform_test::SucceedLaunchesWithWindow(MANAGER_WINDOW_CLASS, 300,
                                           [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  ScriptedManager manager;
  ScriptUsualReplies(manager);
  LoseManagerAfterTheNextLookUp(manager);
  EXPECT_EQ(BlSetAppStatus(APP_RESTART, 0), BL_OK);
  EXPECT_TRUE(manager.Received().empty());
  EXPECT_EQ(platform_test::Launches().size(), 1u);
  EXPECT_EQ(CallCount(Call::Sleep), 3u);
}

struct StartLossCase {
  const char* name;
  DWORD appearAt;  // on the virtual clock; the start's looks come at 0, 100, 200, ...
  DWORD vanishAt;
  DWORD result;
  unsigned sleeps;
};

std::ostream& operator<<(std::ostream& out, const StartLossCase& c) { return out << c.name; }

class ManagerLostDuringTheStartWait : public ManagerGone,
                                      public testing::WithParamInterface<StartLossCase> {};

// The started process's window comes and goes again. Only a look that sees it ends the wait: a
// window that was there only between two looks counts as never having appeared.
TEST_P(ManagerLostDuringTheStartWait, OnlyALookThatSeesTheWindowCounts) {
  const StartLossCase& c = GetParam();
  StoreManagerPath();
  platform_test::SucceedLaunches();
  HWND window = platform_test::CreateTopLevelWindowAt(
      c.appearAt, MANAGER_WINDOW_CLASS, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  platform_test::DestroyTopLevelWindowAt(window, c.vanishAt);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), c.result);
  EXPECT_EQ(CallCount(Call::Sleep), c.sleeps);
  EXPECT_EQ(platform_test::Launches().size(), 1u);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ManagerLostDuringTheStartWait,
    testing::Values(
        StartLossCase{"GoneBetweenTwoLooks", 250, 280, BL_ERR_LAUNCH_FAILED, 1201},
        StartLossCase{"GoneAtTheLookThatWouldSeeIt", 250, 300, BL_ERR_LAUNCH_FAILED, 1201},
        StartLossCase{"StillThereAtTheNextLook", 250, 301, BL_OK, 3},
        StartLossCase{"GoneAfterTheLastLook", 119950, 120001, BL_OK, 1200},
        StartLossCase{"GoneJustBeforeTheLastLook", 119950, 120000, BL_ERR_LAUNCH_FAILED, 1201}),
    CaseName());

// The look that saw the window ends the wait, even when the window is gone before it returns.
TEST_F(ManagerGone, WindowLostRightAfterTheLookThatSawItCountsAsStarted) {
  StoreManagerPath();
  platform_test::SucceedLaunches();
  HWND window = platform_test::CreateTopLevelWindowAt(
      250, MANAGER_WINDOW_CLASS, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  // The start's look-ups: one before the launch, then the wait's at 0, 100, 200 and 300.
  platform_test::RunInsideFindWindow(5, [window] { platform_test::DestroyTopLevelWindow(window); });
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_EQ(CallCount(Call::Sleep), 3u);
  EXPECT_FALSE(platform_test::WindowExists(window));
}

// A manager whose window procedure does not return holds the caller that sent to it, and only
// that caller: the calls that send nothing go on from other threads.
TEST_F(ManagerGone, CallsThatSendNothingWorkWhileASendIsHeld) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  platform_test::CreateTopLevelWindow(
      MANAGER_WINDOW_CLASS, [&entered, released](HWND, UINT message, WPARAM command, LPARAM) {
        if (message == MANAGER_API_MESSAGE && command == CMD_STATUS) {
          entered.set_value();
          released.wait();
          return kAck;
        }
        return LRESULT{0};
      });
  StoreManagerPath();
  std::future<DWORD> held = std::async(std::launch::async, [] { return BlCheckApiStatus(); });
  entered.get_future().wait();

  DWORD value = 0;
  EXPECT_EQ(BlGetApiVersion(&value), BL_OK);
  EXPECT_EQ(value, BL_API_VERSION);
  EXPECT_EQ(BlGetCommStatus(CONN_LOCAL, &value), BL_OK);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(BlSetCommStatus(CONN_LOCAL, 1), BL_OK);
  EXPECT_EQ(BlSetAppStatus(APP_START, 0), BL_OK);
  EXPECT_TRUE(platform_test::Launches().empty());
  EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  release.set_value();
  EXPECT_EQ(held.get(), BL_OK);
}

}  // namespace
