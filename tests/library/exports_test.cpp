// The exported functions against a scripted manager window, and without one.
#include "blapi.h"

#include "support/scripted_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ExportCall = std::function<DWORD()>;

TEST(BlGetApiVersion, StoresVersionWithoutManager) {
  DWORD version = 0;
  EXPECT_EQ(BlGetApiVersion(&version), BL_OK);
  EXPECT_EQ(version, 0x00010001u);
}

TEST(BlGetApiVersion, RejectsNullPointer) { EXPECT_EQ(BlGetApiVersion(nullptr), BL_ERR_NULL_ARG); }

// One message export, the reply the manager gives, and what the caller must see.
struct MessageCase {
  const char* name;
  ExportCall call;
  WPARAM subCommand;
  LPARAM value;  // second message parameter the manager must receive
  LRESULT reply;
  DWORD expected;
};

std::ostream& operator<<(std::ostream& out, const MessageCase& c) { return out << c.name; }

class MessageExport : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageExport, SendsOneSubCommandAndReadsTheReply) {
  const MessageCase& c = GetParam();
  ScriptedManager manager;
  manager.SetReply(c.subCommand, c.reply);

  EXPECT_EQ(c.call(), c.expected);

  std::vector<ManagerMessage> expected = {{MANAGER_API_MESSAGE, c.subCommand, c.value}};
  EXPECT_EQ(manager.Received(), expected);
}

const LRESULT kAck = static_cast<LRESULT>(MANAGER_ACK);

INSTANTIATE_TEST_SUITE_P(
    Exports, MessageExport,
    testing::Values(
        MessageCase{"StatusAcknowledged", BlCheckApiStatus, CMD_STATUS, 0, kAck, BL_OK},
        MessageCase{"StatusZero", BlCheckApiStatus, CMD_STATUS, 0, 0, BL_ERR_NOT_CONFIRMED},
        MessageCase{"StatusOne", BlCheckApiStatus, CMD_STATUS, 0, 1, BL_ERR_NOT_CONFIRMED},
        MessageCase{"StatusNearAck", BlCheckApiStatus, CMD_STATUS, 0, kAck + 1,
                    BL_ERR_NOT_CONFIRMED},
        MessageCase{"CustomDlg", BlDisplayCustomDlg, CMD_CUSTOM_DLG, 0, 77, BL_OK},
        MessageCase{"SetupDlg", BlDisplaySetupDlg, CMD_SETUP_DLG, 0, kAck, BL_OK},
        MessageCase{"ResetComm", BlResetComm, CMD_RESET_COMM, 0, -1, BL_OK},
        MessageCase{"LogValue", [] { return BlDisplayLog(0x12345678); }, CMD_SHOW_LOG, 0x12345678,
                    0, BL_OK},
        MessageCase{"LogZero", [] { return BlDisplayLog(0); }, CMD_SHOW_LOG, 0, 9, BL_OK},
        MessageCase{"FileLinkValue", [] { return BlDisplayFileLink(7); }, CMD_FILE_LINK, 7, 0,
                    BL_OK},
        MessageCase{"FileLinkHighBit", [] { return BlDisplayFileLink(0x80000001u); }, CMD_FILE_LINK,
                    static_cast<LPARAM>(0x80000001u), 0, BL_OK},
        MessageCase{"RefreshZero", BlRefreshConduitInfo, CMD_REFRESH_CONDUITS, 0, 0, BL_OK},
        MessageCase{"RefreshValue", BlRefreshConduitInfo, CMD_REFRESH_CONDUITS, 0, 42, 42},
        MessageCase{"RefreshLooksLikeError", BlRefreshConduitInfo, CMD_REFRESH_CONDUITS, 0,
                    static_cast<LRESULT>(BL_ERR_NOT_RUNNING), BL_ERR_NOT_RUNNING},
        MessageCase{"RefreshAck", BlRefreshConduitInfo, CMD_REFRESH_CONDUITS, 0, kAck,
                    MANAGER_ACK}),
    [](const testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });

// The sync status is reduced to 0 or 1, whatever the manager replies.
class SyncStatus : public testing::TestWithParam<std::pair<LRESULT, DWORD>> {};

TEST_P(SyncStatus, IsReducedToZeroOrOne) {
  ScriptedManager manager;
  manager.SetReply(CMD_SYNC_STATUS, GetParam().first);
  DWORD status = 0xCCCCCCCC;

  EXPECT_EQ(BlGetSyncStatus(&status), BL_OK);
  EXPECT_EQ(status, GetParam().second);
  std::vector<ManagerMessage> expected = {{MANAGER_API_MESSAGE, CMD_SYNC_STATUS, 0}};
  EXPECT_EQ(manager.Received(), expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, SyncStatus,
                         testing::Values(std::make_pair(LRESULT{0}, 0u),
                                         std::make_pair(LRESULT{1}, 1u),
                                         std::make_pair(LRESULT{5}, 1u),
                                         std::make_pair(LRESULT{-1}, 1u),
                                         std::make_pair(static_cast<LRESULT>(MANAGER_ACK), 1u)));

// Where LRESULT is 64 bits wide (the host build, the 64-bit DLL), only a reply's low 32 bits
// count: a 32-bit manager's reply arrives sign-extended, and a 32-bit client sees the low half
// alone, so both clients must come to the same result from the same manager.
TEST(MessageExports, ReadOnlyTheLow32BitsOfAWideReply) {
  if (sizeof(LRESULT) < 8) {
    GTEST_SKIP() << "LRESULT is 32 bits wide here";
  }
  const auto wide = [](unsigned long long value) { return static_cast<LRESULT>(value); };
  struct Case {
    const char* name;
    WPARAM subCommand;
    LRESULT reply;
    std::function<DWORD()> call;
    DWORD expected;
  };
  DWORD sync = 0xCCCCCCCC;
  const Case cases[] = {
      {"status, acknowledgement with high bits", CMD_STATUS,
       wide(0xFFFFFFFF00000000ull | MANAGER_ACK), BlCheckApiStatus, BL_OK},
      {"status, acknowledgement in the high half", CMD_STATUS,
       wide(static_cast<unsigned long long>(MANAGER_ACK) << 32), BlCheckApiStatus,
       BL_ERR_NOT_CONFIRMED},
      {"refresh, sign-extended", CMD_REFRESH_CONDUITS, wide(0xFFFFFFFF89ABCDEFull),
       BlRefreshConduitInfo, 0x89ABCDEFu},
      {"refresh, zero low half", CMD_REFRESH_CONDUITS, wide(0x100000000ull), BlRefreshConduitInfo,
       BL_OK},
      {"sync, zero low half", CMD_SYNC_STATUS, wide(0x100000000ull),
       [&sync] { return BlGetSyncStatus(&sync) == BL_OK ? sync : 0xBAD; }, 0},
      {"sync, sign-extended", CMD_SYNC_STATUS, wide(0xFFFFFFFF80000000ull),
       [&sync] { return BlGetSyncStatus(&sync) == BL_OK ? sync : 0xBAD; }, 1},
  };
  for (const Case& c : cases) {
    ScriptedManager manager;
    manager.SetReply(c.subCommand, c.reply);
    EXPECT_EQ(c.call(), c.expected) << c.name;
  }
}

TEST(BlGetSyncStatus, NullPointerIsRejectedBeforeAnythingIsSent) {
  ScriptedManager manager;
  manager.SetReply(CMD_SYNC_STATUS, 1);

  EXPECT_EQ(BlGetSyncStatus(nullptr), BL_ERR_NULL_ARG);
  EXPECT_TRUE(manager.Received().empty());
}

// Without a manager every export that needs one reports it, and none stores anything.
TEST(MessageExports, ReportNotRunningWithoutManagerWindow) {
  const std::pair<const char*, ExportCall> calls[] = {
      {"BlCheckApiStatus", BlCheckApiStatus},
      {"BlDisplayCustomDlg", BlDisplayCustomDlg},
      {"BlDisplaySetupDlg", BlDisplaySetupDlg},
      {"BlDisplayLog", [] { return BlDisplayLog(1); }},
      {"BlResetComm", BlResetComm},
      {"BlRefreshConduitInfo", BlRefreshConduitInfo},
      {"BlDisplayFileLink", [] { return BlDisplayFileLink(1); }},
  };
  for (const auto& call : calls) {
    EXPECT_EQ(call.second(), BL_ERR_NOT_RUNNING) << call.first;
  }
  DWORD status = 0xCCCCCCCC;
  EXPECT_EQ(BlGetSyncStatus(&status), BL_ERR_NOT_RUNNING);
  EXPECT_EQ(status, 0xCCCCCCCCu);
}

// Each call looks the window up afresh: a manager that has gone is noticed at once, and a new
// one is reached without anything having been kept from the old.
TEST(MessageExports, FindTheWindowAfreshOnEveryCall) {
  {
    ScriptedManager first;
    first.SetReply(CMD_STATUS, kAck);
    EXPECT_EQ(BlCheckApiStatus(), BL_OK);
    first.Close();
    EXPECT_EQ(BlCheckApiStatus(), BL_ERR_NOT_RUNNING);
  }
  ScriptedManager second;
  second.SetReply(CMD_STATUS, kAck);
  EXPECT_EQ(BlCheckApiStatus(), BL_OK);
  EXPECT_EQ(second.Received().size(), 1u);
}

}  // namespace
