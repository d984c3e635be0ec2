#include "support/quiet_manager_test.h"

#include "support/revurez_settings.h"

void QuietManagerTest::SetUp() {
  EndManagerProcesses();
  ASSERT_TRUE(DeleteRevurezSettings());
  ASSERT_TRUE(WriteRevurezString("Core", "BrimletPath", ReferenceManagerPath()));
  logPath_ = UniqueTemporaryPath(logStem_) + ".log";
  for (const auto& variable : EnvironmentVariables{
           {"BLAPI_REFMGR_LOG", logPath_},
           {"BLAPI_REFMGR_QUIET", "1"},
           {"BLAPI_REFMGR_REPLY_2", std::to_string(kSyncReply)},
           {"BLAPI_REFMGR_REPLY_8", std::to_string(kRefreshReply)},
       }) {
    variables_.push_back(
        std::make_unique<ScopedEnvironmentVariable>(variable.first, variable.second));
  }
  ASSERT_TRUE(api_.Loaded()) << "error " << api_.LoadError();
}

void QuietManagerTest::TearDown() {
  EndManagerProcesses();
  EXPECT_TRUE(DeleteRevurezSettings());
  DeleteFileA(logPath_.c_str());
}

size_t QuietManagerTest::LogLines(const std::string& event, DWORD processId) const {
  return LogLinesOf(ReadManagerLog(logPath_), event, processId).size();
}
