// Test main of the host build: every test starts with a fresh Win32 stand-in (no windows, clock
// at 0, an empty registry, no blocks, no launches scripted, no string tables, code page 1252, no
// calls counted or logged, no failures pending), and fails if it leaves a global-memory block
// behind.
#include "memory_control.h"
#include "stand_in_control.h"

#include <gtest/gtest.h>

namespace {

class FreshStandIn : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override { platform_test::Reset(); }

  // Runs before the result is printed (listeners hear of a test's end in reverse order), so a
  // block left behind fails the test that left it.
  void OnTestEnd(const testing::TestInfo& /*test*/) override {
    unsigned live = platform_test::LiveBlocks();
    if (live != 0) {
      ADD_FAILURE() << live << " global-memory block(s) still allocated after the test";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshStandIn);
  return RUN_ALL_TESTS();
}
