/*
 * Prepares and clears what a test shares with its manager processes: stored settings, environment
 * variables and a log file. The variables are set before the test body runs, because a process
 * receives its environment when it starts.
 */
#include "support/quiet_manager_test.h"

#include "support/test_registry.h"

void QuietManagerTest::SetUp() {
  EndManagerProcesses();
  ASSERT_TRUE(test_registry::DeleteSettings());
  test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection), manager_settings::kPathValue, ReferenceManagerPath());
  logPath_ = UniqueTemporaryPath(logStem_) + ".log";
  for (const auto& variable : EnvironmentVariables{
           {"BLAPI_REFMGR_LOG", logPath_},
           {"BLAPI_REFMGR_QUIET", "1"},
           {"BLAPI_REFMGR_REPLY_2", std::to_string(kSyncReply)},
           {"BLAPI_REFMGR_REPLY_8", std::to_string(kRefreshReply)},
       }) {
    // These objects restore the old values when the fixture is destroyed, which is after TearDown.
    variables_.push_back(
        std::make_unique<ScopedEnvironmentVariable>(variable.first, variable.second));
  }
  ASSERT_TRUE(api_.Loaded()) << "error " << api_.LoadError();
}

void QuietManagerTest::TearDown() {
  // Managers end first, so that none is still using the log when it is deleted.
  EndManagerProcesses();
  EXPECT_TRUE(test_registry::DeleteSettings());
  DeleteFileA(logPath_.c_str());
}

size_t QuietManagerTest::LogLines(const std::string& event, DWORD processId) const {
  return LogLinesOf(ReadManagerLog(logPath_), event, processId).size();
}
