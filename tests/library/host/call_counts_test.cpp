// What the exports leave unsent and unlooked-up, counted at the Win32 stand-in.
#include "blapi.h"
#include "manager/manager_link.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform_test::Call;
using platform_test::CallCount;

TEST(CallCounts, NoWindowMeansOneLookupAndNothingSent) {
  DWORD value = 0;
  const std::function<DWORD()> calls[] = {[&] { return BlGetSyncStatus(&value); },
                                          BlCheckApiStatus,
                                          BlDisplayCustomDlg,
                                          BlDisplaySetupDlg,
                                          [] { return BlDisplayLog(3); },
                                          BlResetComm,
                                          BlRefreshConduitInfo,
                                          [] { return BlDisplayFileLink(3); }};
  unsigned lookups = 0;
  for (const auto& call : calls) {
    EXPECT_EQ(call(), BL_ERR_NOT_RUNNING);
    // The counter runs on through the loop, so it is compared with a running total: 1 after the
    // first export, 8 after the last. A second look-up in one export fails at that export.
    EXPECT_EQ(CallCount(Call::FindWindowA), ++lookups);
  }
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
  EXPECT_EQ(CallCount(Call::Sleep), 0u);
}

// BlGetSyncStatus with a valid pointer makes one look-up in the test above, so a count of zero
// here shows that the pointer is checked first.
TEST(CallCounts, NullPointersAreRejectedBeforeTheWindowIsLookedUp) {
  EXPECT_EQ(BlGetSyncStatus(nullptr), BL_ERR_NULL_ARG);
  EXPECT_EQ(BlGetApiVersion(nullptr), BL_ERR_NULL_ARG);
  EXPECT_EQ(CallCount(Call::FindWindowA), 0u);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
}

TEST(CallCounts, ApiVersionTouchesNothing) {
  DWORD version = 0;
  EXPECT_EQ(BlGetApiVersion(&version), BL_OK);
  EXPECT_EQ(CallCount(Call::FindWindowA), 0u);
}

TEST(CallCounts, QuitWithoutManagerSendsNothing) {
  // A missing manager counts as success for a quit, unlike the BL_ERR_NOT_RUNNING of the exports
  // above.
  EXPECT_EQ(ManagerLink().RequestManagerQuit(), BL_OK);
  EXPECT_EQ(CallCount(Call::FindWindowA), 1u);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
}

}  // namespace
