// The library's entry point: the attach count, the ManagerLink's lifetime and the module handle.
#include "api/library_state.h"
#include "blapi.h"
#include "manager/manager_link.h"

#include "support/failing_allocator.h"
#include "support/scripted_manager.h"

#include <gtest/gtest.h>

namespace {

// The tests only compare this made-up handle with what LibraryModule returns, so no module has to
// be loaded at that address.
HINSTANCE FakeModule(std::uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

// Every test leaves the library as the loader would: each attach matched by a detach.
class LibraryEntry : public testing::Test {
 protected:
  // The count outlives each test: with one attach left over, the next test's first attach would
  // count as a second and keep the old link and handle.
  void SetUp() override { ASSERT_EQ(LibraryAttachCount(), 0); }
  void TearDown() override { EXPECT_EQ(LibraryAttachCount(), 0); }

  static BOOL Attach(HINSTANCE module) { return DllMain(module, DLL_PROCESS_ATTACH, nullptr); }
  // Passes a null module, so detaches are matched to attaches by number, not by handle.
  static BOOL Detach() { return DllMain(FakeModule(0), DLL_PROCESS_DETACH, nullptr); }
};

TEST_F(LibraryEntry, LinkLivesFromFirstAttachToLastDetach) {
  EXPECT_EQ(LibraryManagerLink(), nullptr);

  EXPECT_TRUE(Attach(FakeModule(0x10000)));
  ManagerLink* link = LibraryManagerLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(LibraryModule(), FakeModule(0x10000));
  EXPECT_EQ(LibraryAttachCount(), 1);

  // A second attach keeps the first link and the first module handle.
  EXPECT_TRUE(Attach(FakeModule(0x20000)));
  EXPECT_EQ(LibraryManagerLink(), link);
  EXPECT_EQ(LibraryModule(), FakeModule(0x10000));
  EXPECT_EQ(LibraryAttachCount(), 2);

  EXPECT_TRUE(Detach());
  // The count went from 2 to 1, so the link must survive; only the step from 1 to 0 removes it.
  EXPECT_EQ(LibraryManagerLink(), link);
  EXPECT_EQ(LibraryAttachCount(), 1);

  EXPECT_TRUE(Detach());
  EXPECT_EQ(LibraryManagerLink(), nullptr);
  EXPECT_EQ(LibraryAttachCount(), 0);
}

TEST_F(LibraryEntry, ThreadNotificationsChangeNothing) {
  ASSERT_TRUE(Attach(FakeModule(0x10000)));
  ManagerLink* link = LibraryManagerLink();

  // Were this counted as an attach, the count would reach 2 and the single detach below would
  // leave 1.
  EXPECT_TRUE(DllMain(FakeModule(0x10000), DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllMain(FakeModule(0x10000), DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(LibraryAttachCount(), 1);
  EXPECT_EQ(LibraryManagerLink(), link);

  EXPECT_TRUE(Detach());
}

TEST_F(LibraryEntry, FailedLinkAllocationIsNotReportedAndExportsStillWork) {
  {
    // Scoped to the attach alone, so the calls after the block run without the forced failure.
    LinkAllocationFailure failure;
    EXPECT_TRUE(Attach(FakeModule(0x10000)));
  }
  EXPECT_EQ(LibraryManagerLink(), nullptr);
  // The attach counts even without a link, so the detach below still brings 1 back to 0.
  EXPECT_EQ(LibraryAttachCount(), 1);

  DWORD version = 0;
  EXPECT_EQ(BlGetApiVersion(&version), BL_OK);
  EXPECT_EQ(BlCheckApiStatus(), BL_ERR_NOT_RUNNING);
  {
    // With the link still null, an acknowledged status query shows that the export can reach a
    // manager without it.
    ScriptedManager manager;
    manager.SetReply(CMD_STATUS, static_cast<LRESULT>(MANAGER_ACK));
    EXPECT_EQ(BlCheckApiStatus(), BL_OK);
  }

  EXPECT_TRUE(Detach());
  EXPECT_EQ(LibraryManagerLink(), nullptr);
}

}  // namespace
