// For test programs that start managers in processes of their own: whatever a test leaves
// behind, no manager outlives the test program. Windows only.
//
//   testing::Environment* const kEnd = testing::AddGlobalTestEnvironment(new EndManagersAtExit);
#pragma once

#include "support/reference_manager_process.h"

#include <gtest/gtest.h>

class EndManagersAtExit : public testing::Environment {
 public:
  // The processes this program starts from now on end with it, however it ends.
  void SetUp() override { ASSERT_TRUE(EndChildProcessesWithThisProcess()); }
  void TearDown() override { EndManagerProcesses(); }
};
