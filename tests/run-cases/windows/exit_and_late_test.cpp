// The reference manager's two misbehaviours for a client's own limits, and what BLAPI returns
// against each: it exits while handling a chosen command (the send returns 0 at once, the
// process has gone) or answers a chosen command late (the send waits that long, then gets the
// usual reply).
#include "support/case_name.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <blapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

double MillisecondsSince(steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(steady_clock::now() - start).count();
}

// Sends CMD_STATUS to the window and says how long the send took.
LRESULT TimedStatusSend(HWND window, const char* what) {
  auto start = steady_clock::now();
  LRESULT reply = SendMessageA(window, MANAGER_API_MESSAGE, CMD_STATUS, 0);
  std::printf("%s: %.3f ms\n", what, MillisecondsSince(start));
  return reply;
}

class ExitAndLateTest : public testing::Test {
 protected:
  void SetUp() override {
    EndManagerProcesses();
    test_registry::DeleteSettings();
    test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection), "BrimletPath",
                           ReferenceManagerPath());
    log_ = UniqueTemporaryPath("exit-late-log");
  }
  void TearDown() override {
    EndManagerProcesses();
    test_registry::DeleteSettings();
    DeleteFileA(log_.c_str());
  }

  // A manager started with one behaviour, up to its window.
  HWND Start(const char* name, const char* value) {
    EXPECT_TRUE(manager_.Start({{"BLAPI_REFMGR_LOG", log_}, {name, value}}));
    return manager_.WaitForWindow(milliseconds(10000));
  }

  ReferenceManagerProcess manager_;
  std::string log_;
};

TEST_F(ExitAndLateTest, ExitOnCommandEndsTheSendWithZero) {
  HWND window = Start("BLAPI_REFMGR_EXIT_CMD", "0");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TimedStatusSend(window, "send to a manager that exits on it"), 0);
  EXPECT_TRUE(manager_.WaitForExit(milliseconds(5000)));
  EXPECT_EQ(manager_.ExitCode(), 3u);
  std::vector<ManagerLogLine> log = ReadManagerLog(log_);
  ASSERT_EQ(LogLinesOf(log, "exit-on-command").size(), 1u);
  EXPECT_EQ(LogLinesOf(log, "exit-on-command")[0].Field("cmd"), "0");
  EXPECT_TRUE(LogLinesOf(log, "message").empty());
  ASSERT_EQ(LogLinesOf(log, "exit").size(), 1u);
  EXPECT_EQ(LogLinesOf(log, "exit")[0].Field("code"), "3");
}

// What each call of BLAPI returns when the manager exits on the command it sends.
struct ExitCase {
  const char* name;
  const char* variable;
  const char* value;
  DWORD (*call)();
  DWORD expected;
};

class ExitThroughBlapiTest : public ExitAndLateTest,
                             public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitThroughBlapiTest, GivesTheResult) {
  ASSERT_NE(Start(GetParam().variable, GetParam().value), nullptr);
  auto start = steady_clock::now();
  DWORD result = GetParam().call();
  std::printf("%s: %s after %.1f ms\n", GetParam().name, BlResultName(result),
              MillisecondsSince(start));
  EXPECT_EQ(result, GetParam().expected) << BlResultName(result);
  EXPECT_TRUE(manager_.WaitForExit(milliseconds(5000)));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ExitThroughBlapiTest,
    testing::Values(ExitCase{"CheckApiStatus", "BLAPI_REFMGR_EXIT_CMD", "0",
                             [] { return BlCheckApiStatus(); }, BL_ERR_NOT_CONFIRMED},
                    ExitCase{"Stop", "BLAPI_REFMGR_EXIT_CMD", "1",
                             [] { return BlSetAppStatus(APP_STOP, 0); }, BL_ERR_STOP_FAILED},
                    ExitCase{"NetworkToggle", "BLAPI_REFMGR_EXIT_ID", "0x800D",
                             [] { return BlSetCommStatus(CONN_NETWORK, 1); },
                             BL_ERR_NOT_CONFIRMED}),
    CaseName());

TEST_F(ExitAndLateTest, LateAnswerComesAfterTheDelayWithTheUsualReply) {
  HWND window = Start("BLAPI_REFMGR_LATE_0", "400");
  ASSERT_NE(window, nullptr);
  auto start = steady_clock::now();
  LRESULT reply = TimedStatusSend(window, "late status send");
  EXPECT_EQ(static_cast<DWORD>(reply), static_cast<DWORD>(MANAGER_ACK));
  // The answer waited for the delay (a lower bound of the behaviour, not a speed).
  EXPECT_GE(MillisecondsSince(start), 400.0);
  std::vector<ManagerLogLine> log = ReadManagerLog(log_);
  ASSERT_EQ(LogLinesOf(log, "late").size(), 1u);
  EXPECT_EQ(LogLinesOf(log, "late")[0].Field("delay"), "400");
  EXPECT_EQ(LogLinesOf(log, "late")[0].Field("cmd"), "0");
  // Other sub-commands are answered at once.
  EXPECT_EQ(SendMessageA(window, MANAGER_API_MESSAGE, CMD_RESET_COMM, 0), 1);
  EXPECT_EQ(LogLinesOf(ReadManagerLog(log_), "late").size(), 1u);
}

TEST_F(ExitAndLateTest, LateAnswersThroughBlapi) {
  ASSERT_NE(Start("BLAPI_REFMGR_LATE_0", "400"), nullptr);
  auto start = steady_clock::now();
  EXPECT_EQ(BlCheckApiStatus(), BL_OK);
  double status = MillisecondsSince(start);
  EXPECT_GE(status, 400.0);
  // Stopped politely, so that its window is gone before the next start: a terminated process's
  // window may linger for a moment under Wine, and the stop below would then be sent to it.
  ASSERT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
  ASSERT_NE(Start("BLAPI_REFMGR_LATE_1", "400"), nullptr);
  start = steady_clock::now();
  EXPECT_EQ(BlSetAppStatus(APP_STOP, 0), BL_OK);
  double stop = MillisecondsSince(start);
  EXPECT_GE(stop, 400.0);
  std::printf("late status: BL_OK after %.1f ms; late quit: stop BL_OK after %.1f ms\n", status,
              stop);
}

TEST_F(ExitAndLateTest, UnderstoodOnlyAsNumbers) {
  ASSERT_NE(Start("BLAPI_REFMGR_LATE_0", "never"), nullptr);
  manager_.Terminate();
  ASSERT_NE(Start("BLAPI_REFMGR_EXIT_CMD", "quit"), nullptr);
  std::vector<ManagerLogLine> settings = LogLinesOf(ReadManagerLog(log_), "setting");
  int notUnderstood = 0;
  for (const ManagerLogLine& line : settings) {
    notUnderstood += line.Field("understood") == "no" ? 1 : 0;
  }
  EXPECT_EQ(notUnderstood, 2);
  // The manager that did not understand EXIT_CMD answers the status as usual.
  EXPECT_EQ(BlCheckApiStatus(), BL_OK);
}

}  // namespace
