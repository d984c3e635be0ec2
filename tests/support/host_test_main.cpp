// Test main of the host build: every test starts with a fresh Win32 stand-in (no windows,
// clock at 0, an empty registry, no calls counted or logged, no failures pending).
#include "registry_control.h"
#include "windows_control.h"

#include <gtest/gtest.h>

namespace {

class ResetStandIn : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    platform_test::Reset();
    platform_test::ResetRegistry();
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ResetStandIn);
  return RUN_ALL_TESTS();
}
