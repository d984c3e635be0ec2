// BLAPI.dll against a reference manager that misbehaves: ended by its process id while a send is
// held in its window procedure, or while a stop waits for its window to go; and a window procedure
// that does not return while other threads go on calling. Every held call is released by ending
// the manager; a call that still does not return fails the test instead of hanging it.
#include "blapi.h"

#include "support/blapi_module.h"
#include "support/bounded_threads.h"
#include "support/case_name.h"
#include "support/manager_process_environment.h"
#include "support/quiet_manager_test.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

constexpr DWORD kUntouched = 0xA5A5A5A5;

// Far beyond the manager's usual times: only a broken manager or test waits this long.
const milliseconds kManagerTimeout(10000);
const seconds kHang(30);

// The quiet reference manager of QuietManagerTest, with what these tests add.
class MisbehavingManager : public QuietManagerTest {
 protected:
  MisbehavingManager() : QuietManagerTest("misbehaving-manager") {}

  // Starts a manager with `behaviour` on top of the fixture's, and waits for its window.
  void StartManager(ReferenceManagerProcess& manager, const EnvironmentVariables& behaviour = {}) {
    ASSERT_TRUE(manager.Start(behaviour)) << "error " << manager.LastError();
    ASSERT_NE(manager.WaitForWindow(kManagerTimeout), nullptr);
  }

  // Waits until the manager holds a send in its window procedure.
  void WaitForTheHang(const ReferenceManagerProcess& manager) {
    ASSERT_TRUE(WaitForLogLine(logPath_, "hang", manager.Id(), kManagerTimeout));
  }
};

struct HeldSendCase {
  const char* name;
  const char* hangVariable;  // BLAPI_REFMGR_HANG_CMD or BLAPI_REFMGR_HANG_ID
  const char* hangValue;
  DWORD (*call)(const BlapiModule& api, DWORD* value);
  DWORD endedResult;  // what the call gives for a reply of 0
  DWORD endedValue;
  DWORD noManagerResult;
  DWORD usualResult;
  DWORD usualValue;
};

std::ostream& operator<<(std::ostream& out, const HeldSendCase& c) { return out << c.name; }

class ManagerEndedWhileASendIsHeld : public MisbehavingManager,
                                     public testing::WithParamInterface<HeldSendCase> {};

// The manager holds the call's send in its window procedure and is ended by its process id: the
// send returns 0 and the call answers as for that reply; the next calls answer as usual, with no
// manager and with a new one.
TEST_P(ManagerEndedWhileASendIsHeld, CallAnswersAsForAReplyOfZero) {
  const HeldSendCase& c = GetParam();
  {
    ReferenceManagerProcess manager;
    StartManager(manager, {{c.hangVariable, c.hangValue}});
    DWORD result = kUntouched;
    DWORD value = kUntouched;
    BoundedThread caller([&] { result = c.call(api_, &value); });
    WaitForTheHang(manager);
    EXPECT_TRUE(EndProcess(manager.Id()));
    caller.Finish(kHang);
    EXPECT_EQ(result, c.endedResult);
    EXPECT_EQ(value, c.endedValue);
  }
  DWORD value = kUntouched;
  EXPECT_EQ(c.call(api_, &value), c.noManagerResult);

  ReferenceManagerProcess next;
  StartManager(next);
  value = kUntouched;
  EXPECT_EQ(c.call(api_, &value), c.usualResult);
  EXPECT_EQ(value, c.usualValue);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMessage, ManagerEndedWhileASendIsHeld,
    testing::Values(
        HeldSendCase{"CheckApiStatus", "BLAPI_REFMGR_HANG_CMD", "0",
                     [](const BlapiModule& api, DWORD*) { return api.BlCheckApiStatus(); },
                     BL_ERR_NOT_CONFIRMED, kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
        HeldSendCase{
            "GetSyncStatus", "BLAPI_REFMGR_HANG_CMD", "2",
            [](const BlapiModule& api, DWORD* value) { return api.BlGetSyncStatus(value); }, BL_OK,
            0, BL_ERR_NOT_RUNNING, BL_OK, 1},
        HeldSendCase{"ResetComm", "BLAPI_REFMGR_HANG_CMD", "3",
                     [](const BlapiModule& api, DWORD*) { return api.BlResetComm(); }, BL_OK,
                     kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
        HeldSendCase{"DisplayCustomDlg", "BLAPI_REFMGR_HANG_CMD", "4",
                     [](const BlapiModule& api, DWORD*) { return api.BlDisplayCustomDlg(); }, BL_OK,
                     kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
        HeldSendCase{"DisplaySetupDlg", "BLAPI_REFMGR_HANG_CMD", "5",
                     [](const BlapiModule& api, DWORD*) { return api.BlDisplaySetupDlg(); }, BL_OK,
                     kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
        HeldSendCase{"DisplayLog", "BLAPI_REFMGR_HANG_CMD", "6",
                     [](const BlapiModule& api, DWORD*) { return api.BlDisplayLog(7); }, BL_OK,
                     kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
        HeldSendCase{"DisplayFileLink", "BLAPI_REFMGR_HANG_CMD", "7",
                     [](const BlapiModule& api, DWORD*) { return api.BlDisplayFileLink(7); }, BL_OK,
                     kUntouched, BL_ERR_NOT_RUNNING, BL_OK, kUntouched},
        HeldSendCase{"RefreshConduitInfo", "BLAPI_REFMGR_HANG_CMD", "8",
                     [](const BlapiModule& api, DWORD*) { return api.BlRefreshConduitInfo(); }, 0,
                     kUntouched, BL_ERR_NOT_RUNNING, kRefreshReply, kUntouched},
        // The quit's reply of 0 is a refusal: the stop fails without waiting.
        HeldSendCase{"Stop", "BLAPI_REFMGR_HANG_CMD", "1",
                     [](const BlapiModule& api, DWORD*) { return api.BlSetAppStatus(APP_STOP, 0); },
                     BL_ERR_STOP_FAILED, kUntouched, BL_OK, BL_OK, kUntouched},
        // The toggle's reply means nothing; the flag was not stored, so the switch is not
        // confirmed. With no manager the library writes the flag itself; then it is as wanted.
        HeldSendCase{
            "ListenerToggle", "BLAPI_REFMGR_HANG_ID", "0x8007",
            [](const BlapiModule& api, DWORD*) { return api.BlSetCommStatus(CONN_MODEM, 1); },
            BL_ERR_NOT_CONFIRMED, kUntouched, BL_OK, BL_OK, kUntouched}),
    CaseName());

// A restart ignores the quit's answer: with the manager ended, its window is gone, so the restart
// goes on to start a new manager.
TEST_F(MisbehavingManager, RestartWhoseQuitIsHeldStartsANewManagerOnceTheOldOneIsEnded) {
  ReferenceManagerProcess manager;
  StartManager(manager, {{"BLAPI_REFMGR_HANG_CMD", "1"}});
  DWORD result = kUntouched;
  BoundedThread caller([&] { result = api_.BlSetAppStatus(APP_RESTART, LAUNCH_FLAG_V); });
  WaitForTheHang(manager);
  EXPECT_TRUE(EndProcess(manager.Id()));
  caller.Finish(kHang);
  EXPECT_EQ(result, BL_OK);
  std::vector<DWORD> running = ManagerWindowProcesses();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_NE(running[0], manager.Id());
  EXPECT_EQ(api_.BlCheckApiStatus(), BL_OK);
}

// The manager has acknowledged the quit but keeps its window; ended by its id while the stop
// waits, its window goes, and the wait sees that well before its 6 s are out.
TEST_F(MisbehavingManager, ManagerEndedWhileAStopWaitsForItsWindow) {
  struct Case {
    DWORD action;
    DWORD result;
    size_t runningAfter;
  };
  for (const Case& c : {Case{APP_STOP, BL_OK, 0}, Case{APP_RESTART, BL_OK, 1}}) {
    ReferenceManagerProcess manager;
    StartManager(manager, {{"BLAPI_REFMGR_CLOSE_DELAY", "never"}});
    DWORD result = kUntouched;
    auto began = std::chrono::steady_clock::now();
    BoundedThread caller([&] { result = api_.BlSetAppStatus(c.action, 0); });
    ASSERT_TRUE(WaitForLogLine(logPath_, "close", manager.Id(), kManagerTimeout));
    // The quit's reply goes back right after the "close" line: by now the stop is in its wait.
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_FALSE(caller.Ended()) << c.action;
    EXPECT_TRUE(EndProcess(manager.Id()));
    caller.Finish(kHang);
    auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(result, c.result) << c.action;
    EXPECT_EQ(ManagerWindowProcesses().size(), c.runningAfter) << c.action;
    RecordProperty(c.action == APP_STOP ? "stop_ms" : "restart_ms",
                   static_cast<int>(std::chrono::duration_cast<milliseconds>(took).count()));
    EndManagerProcesses();
  }
}

// While one thread's send is held in a window procedure that does not return, the calls that send
// nothing work from other threads, and every other send to that window waits too. Ending the
// manager by its id releases them all, each with its answer for a reply of 0.
TEST_F(MisbehavingManager, WindowProcedureThatDoesNotReturnHoldsOnlyTheSends) {
  ReferenceManagerProcess manager;
  StartManager(manager, {{"BLAPI_REFMGR_HANG_CMD", "0"}});
  DWORD statusResult = kUntouched;
  BoundedThread status([&] { statusResult = api_.BlCheckApiStatus(); });
  WaitForTheHang(manager);

  DWORD versionResult = kUntouched;
  DWORD version = 0;
  DWORD getResult = kUntouched;
  DWORD local = kUntouched;
  DWORD setResult = kUntouched;
  DWORD startResult = kUntouched;
  RunToTheEnd({[&] { versionResult = api_.BlGetApiVersion(&version); },
               [&] { getResult = api_.BlGetCommStatus(CONN_LOCAL, &local); },
               [&] { setResult = api_.BlSetCommStatus(CONN_LOCAL, 1); },  // on already: no toggle
               [&] { startResult = api_.BlSetAppStatus(APP_START, 0); }},
              kHang);
  EXPECT_EQ(versionResult, BL_OK);
  EXPECT_EQ(version, BL_API_VERSION);
  EXPECT_EQ(getResult, BL_OK);
  EXPECT_EQ(local, 1u);
  EXPECT_EQ(setResult, BL_OK);
  EXPECT_EQ(startResult, BL_OK);
  EXPECT_EQ(LogLines("start"), 1u);  // the start found the window: nothing launched

  DWORD syncResult = kUntouched;
  DWORD sync = kUntouched;
  DWORD toggleResult = kUntouched;
  DWORD stopResult = kUntouched;
  BoundedThread syncCaller([&] { syncResult = api_.BlGetSyncStatus(&sync); });
  BoundedThread toggleCaller([&] { toggleResult = api_.BlSetCommStatus(CONN_MODEM, 1); });
  BoundedThread stopCaller([&] { stopResult = api_.BlSetAppStatus(APP_STOP, 0); });
  // Not a measure of speed: the three are held for as long as the manager is, and this is only
  // how long the test watches them being held.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_FALSE(syncCaller.Ended());
  EXPECT_FALSE(toggleCaller.Ended());
  EXPECT_FALSE(stopCaller.Ended());
  EXPECT_FALSE(status.Ended());
  EXPECT_EQ(LogLines("message"), 0u);

  EXPECT_TRUE(EndProcess(manager.Id()));
  status.Finish(kHang);
  syncCaller.Finish(kHang);
  toggleCaller.Finish(kHang);
  stopCaller.Finish(kHang);
  EXPECT_EQ(statusResult, BL_ERR_NOT_CONFIRMED);
  EXPECT_EQ(syncResult, BL_OK);
  EXPECT_EQ(sync, 0u);
  EXPECT_EQ(toggleResult, BL_ERR_NOT_CONFIRMED);
  EXPECT_EQ(stopResult, BL_ERR_STOP_FAILED);
  EXPECT_FALSE(test_registry::GetValue(test_registry::SectionKey(manager_settings::kListenerSection), "Modem").has_value());
  EXPECT_EQ(api_.BlCheckApiStatus(), BL_ERR_NOT_RUNNING);
}

}  // namespace
