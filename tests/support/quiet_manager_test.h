// A fixture for tests that load BLAPI.dll and drive reference managers in processes of their
// own. Windows only.
//
// Before and after each test there are no settings and no manager. The program path is set to
// the reference manager, and every manager started from here inherits the fixture's behaviour
// through the environment. That behaviour is quiet, logs to a file of the test's own, and uses
// the replies below, which a reply of 0 from a window that went away cannot be mistaken for.
#pragma once

#include "support/blapi_module.h"
#include "support/reference_manager_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The replies of the fixture's managers to CMD_SYNC_STATUS and CMD_REFRESH_CONDUITS.
constexpr DWORD kSyncReply = 5;
constexpr DWORD kRefreshReply = 0x20;

class QuietManagerTest : public testing::Test {
 protected:
  // `logStem` names the test's log file in the temporary folder.
  explicit QuietManagerTest(const char* logStem) : logStem_(logStem) {}

  void SetUp() override;
  void TearDown() override;

  // How many lines of the event the log holds; `processId` 0 counts those of every manager.
  size_t LogLines(const std::string& event, DWORD processId = 0) const;

  BlapiModule api_;
  std::string logPath_;

 private:
  const char* logStem_;
  std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};
