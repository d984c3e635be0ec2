// ManagerLink's window protocol against a scripted manager window. The waits here end at once or
// within a few seconds of real time; the limits themselves are tested on the host's virtual clock.
#include "manager/manager_link.h"

#include "blapi.h"
#include "support/scripted_manager.h"

#include <gtest/gtest.h>

namespace {

const LRESULT kAck = static_cast<LRESULT>(MANAGER_ACK);

TEST(FindManagerWindow, FindsTheManagerClassOnly) {
  ManagerLink link;
  EXPECT_EQ(link.FindManagerWindow(), nullptr);

  ScriptedManager manager;
  EXPECT_EQ(link.FindManagerWindow(), manager.Window());

  manager.Close();
  EXPECT_EQ(link.FindManagerWindow(), nullptr);
}

TEST(RequestManagerQuit, WithoutManagerSucceeds) {
  EXPECT_EQ(ManagerLink().RequestManagerQuit(), BL_OK);
}

// The reply to CMD_QUIT decides; only the acknowledgement counts as accepted.
TEST(RequestManagerQuit, AcceptsOnlyTheAcknowledgement) {
  const std::pair<LRESULT, DWORD> cases[] = {{kAck, BL_OK},
                                             {0, BL_ERR_STOP_FAILED},
                                             {1, BL_ERR_STOP_FAILED},
                                             {kAck - 1, BL_ERR_STOP_FAILED}};
  for (const auto& c : cases) {
    ScriptedManager manager;
    manager.SetReply(CMD_QUIT, c.first);

    EXPECT_EQ(ManagerLink().RequestManagerQuit(), c.second) << "reply " << c.first;
    std::vector<ManagerMessage> expected = {{MANAGER_API_MESSAGE, CMD_QUIT, 0}};
    EXPECT_EQ(manager.Received(), expected);
  }
}

TEST(WaitForManagerExit, ReturnsAtOnceWithoutManager) {
  EXPECT_EQ(ManagerLink().WaitForManagerExit(), 1);
}

TEST(WaitForManagerExit, SeesAManagerCloseAfterAcceptingTheQuit) {
  ScriptedManager manager;
  manager.SetReply(CMD_QUIT, kAck);
  manager.CloseOnQuit();
  ManagerLink link;

  ASSERT_EQ(link.RequestManagerQuit(), BL_OK);
  EXPECT_EQ(link.WaitForManagerExit(), 1);
  EXPECT_EQ(link.FindManagerWindow(), nullptr);
}

// Under Wine this is the one real wait of the limit: about 6 seconds.
TEST(WaitForManagerExit, GivesUpOnAManagerThatStays) {
  ScriptedManager manager;
  EXPECT_EQ(ManagerLink().WaitForManagerExit(), 0);
  EXPECT_NE(ManagerLink().FindManagerWindow(), nullptr);
  EXPECT_TRUE(manager.Received().empty());
}

TEST(WaitForManagerStart, ReturnsAtOnceWhenManagerRuns) {
  ScriptedManager manager;
  EXPECT_EQ(ManagerLink().WaitForManagerStart(), 1);
}

}  // namespace
