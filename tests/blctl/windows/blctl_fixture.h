// The fixture of the Windows tests that run blctl.exe against reference managers: each test
// starts and ends with no settings and no manager; the managers it starts log to a file of the
// test's own (`logPath_`) and open no note windows. Windows only.
#pragma once

#include "support/reference_manager_process.h"
#include "support/test_process.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

class BlctlWithManagers : public testing::Test {
 protected:
  // `logName` begins the managers' log file's name.
  explicit BlctlWithManagers(const char* logName) : logName_(logName) {}

  void SetUp() override {
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
    logPath_ = UniqueTemporaryPath(logName_) + ".log";
    log_ = std::make_unique<ScopedEnvironmentVariable>("BLAPI_REFMGR_LOG", logPath_);
    quiet_ = std::make_unique<ScopedEnvironmentVariable>("BLAPI_REFMGR_QUIET", "1");
  }

  void TearDown() override {
    EndManagerProcesses();
    EXPECT_TRUE(test_registry::DeleteSettings());
    DeleteFileA(logPath_.c_str());
  }

  // A manager started by the test, with its window there.
  std::unique_ptr<ReferenceManagerProcess> StartManager(
      const EnvironmentVariables& environment = {}) {
    auto manager = std::make_unique<ReferenceManagerProcess>();
    EXPECT_TRUE(manager->Start(environment)) << "error " << manager->LastError();
    EXPECT_NE(manager->WaitForWindow(std::chrono::seconds(20)), nullptr);
    return manager;
  }

  std::string logPath_;

 private:
  const char* logName_;
  std::unique_ptr<ScopedEnvironmentVariable> log_;
  std::unique_ptr<ScopedEnvironmentVariable> quiet_;
};
