// The library's entry point: the attach count, the ManagerLink's lifetime and the module handle.
#include "api/library_state.h"
#include "blapi.h"
#include "manager/manager_link.h"

#include "support/failing_allocator.h"
#include "support/scripted_manager.h"
#include "support/settings_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

HINSTANCE FakeModule(std::uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

// Every test leaves the library as the loader would: each attach matched by a detach.
class LibraryEntry : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LibraryAttachCount(), 0); }
  void TearDown() override { EXPECT_EQ(LibraryAttachCount(), 0); }

  static BOOL Attach(HINSTANCE module) { return DllMain(module, DLL_PROCESS_ATTACH, nullptr); }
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
  EXPECT_EQ(LibraryManagerLink(), link);
  EXPECT_EQ(LibraryAttachCount(), 1);

  EXPECT_TRUE(Detach());
  EXPECT_EQ(LibraryManagerLink(), nullptr);
  EXPECT_EQ(LibraryAttachCount(), 0);
}

TEST_F(LibraryEntry, ThreadNotificationsChangeNothing) {
  ASSERT_TRUE(Attach(FakeModule(0x10000)));
  ManagerLink* link = LibraryManagerLink();

  EXPECT_TRUE(DllMain(FakeModule(0x10000), DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllMain(FakeModule(0x10000), DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(LibraryAttachCount(), 1);
  EXPECT_EQ(LibraryManagerLink(), link);

  EXPECT_TRUE(Detach());
}

TEST_F(LibraryEntry, FailedLinkAllocationIsNotReportedAndExportsStillWork) {
  {
    LinkAllocationFailure failure;
    EXPECT_TRUE(Attach(FakeModule(0x10000)));
  }
  EXPECT_EQ(LibraryManagerLink(), nullptr);
  EXPECT_EQ(LibraryAttachCount(), 1);

  DWORD version = 0;
  EXPECT_EQ(BlGetApiVersion(&version), BL_OK);
  EXPECT_EQ(BlCheckApiStatus(), BL_ERR_NOT_RUNNING);
  {
    ScriptedManager manager;
    manager.SetReply(CMD_STATUS, static_cast<LRESULT>(MANAGER_ACK));
    EXPECT_EQ(BlCheckApiStatus(), BL_OK);
  }

  EXPECT_TRUE(Detach());
  EXPECT_EQ(LibraryManagerLink(), nullptr);
}

// The loader's side of the entry point, as a test plays it: attaches and detaches from any
// thread, but one at a time, and a thread calls exports only between an attach of its own and the
// matching detach, as a thread calls them only while it holds a reference to the loaded library.
class ModelLoader {
 public:
  // True when this attach was the first one, which creates the link.
  bool Attach() {
    std::lock_guard<std::mutex> lock(loaderLock_);
    bool first = LibraryAttachCount() == 0;
    EXPECT_TRUE(DllMain(FakeModule(0x10000), DLL_PROCESS_ATTACH, nullptr));
    firstAttaches_ += first ? 1 : 0;
    return first;
  }
  void Detach() {
    std::lock_guard<std::mutex> lock(loaderLock_);
    EXPECT_TRUE(DllMain(FakeModule(0x10000), DLL_PROCESS_DETACH, nullptr));
  }
  unsigned FirstAttaches() const { return firstAttaches_; }

 private:
  std::mutex loaderLock_;
  unsigned firstAttaches_ = 0;
};

std::atomic<unsigned> g_linkAllocations{0};

void* CountedLinkAllocation(size_t size) {
  ++g_linkAllocations;
  return malloc(size);
}

class LibraryEntryUnderLoad : public CleanSettings {
 protected:
  void SetUp() override {
    CleanSettings::SetUp();
    ASSERT_EQ(LibraryAttachCount(), 0);
    g_linkAllocations = 0;
    previous_ = ReplaceLinkAllocator(CountedLinkAllocation);
  }
  void TearDown() override {
    ReplaceLinkAllocator(previous_);
    CleanSettings::TearDown();
  }

  LinkAllocator previous_ = nullptr;
};

// Threads that attach and detach at random moments, beside threads that attach, call exports and
// detach: the attaches and detaches pair up, the count ends at 0 with the link freed, a link is
// created once per first attach and never changes under a thread that holds an attach, and the
// exports answer as they do without the traffic.
TEST_F(LibraryEntryUnderLoad, AttachesAndDetachesPairUpWhileExportsAreCalled) {
  constexpr int kLoaders = 4;
  constexpr int kCallers = 4;
  constexpr int kLoads = 300;
  constexpr int kCallRounds = 60;
  ScriptedManager manager;
  manager.SetReply(CMD_STATUS, static_cast<LRESULT>(MANAGER_ACK));
  manager.SetReply(CMD_SYNC_STATUS, 5);
  ModelLoader loader;
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> linkChanges{0};

  std::vector<std::thread> threads;
  for (int i = 0; i < kLoaders; ++i) {
    threads.emplace_back([&loader, &linkChanges] {
      for (int load = 0; load < kLoads; ++load) {
        loader.Attach();
        linkChanges += LibraryManagerLink() == nullptr ? 1 : 0;
        loader.Detach();
      }
    });
  }
  for (int i = 0; i < kCallers; ++i) {
    threads.emplace_back([&loader, &wrongAnswers, &linkChanges] {
      for (int round = 0; round < kCallRounds; ++round) {
        loader.Attach();
        ManagerLink* link = LibraryManagerLink();
        DWORD version = 0;
        DWORD sync = 0;
        DWORD modem = 7;
        wrongAnswers += BlGetApiVersion(&version) != BL_OK || version != BL_API_VERSION;
        wrongAnswers += BlCheckApiStatus() != BL_OK;
        wrongAnswers += BlGetSyncStatus(&sync) != BL_OK || sync != 1;
        wrongAnswers += BlGetCommStatus(CONN_MODEM, &modem) != BL_OK || modem != 0;
        wrongAnswers += BlSetAppStatus(3, 0) != BL_ERR_BAD_APP_ACTION;
        linkChanges += link == nullptr || LibraryManagerLink() != link ? 1 : 0;
        loader.Detach();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  EXPECT_EQ(wrongAnswers, 0);
  EXPECT_EQ(linkChanges, 0);
  EXPECT_EQ(LibraryAttachCount(), 0);
  EXPECT_EQ(LibraryManagerLink(), nullptr);
  EXPECT_GE(loader.FirstAttaches(), 1u);
  EXPECT_EQ(g_linkAllocations, loader.FirstAttaches());
  EXPECT_EQ(manager.Received().size(), 2u * kCallers * kCallRounds);
}

}  // namespace
