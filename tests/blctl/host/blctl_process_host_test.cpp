// blctl's stop on the native build, against a scripted manager window of the stand-in, whose
// process (the stand-in's manager_processes) can never be ended: the path of a forced stop that
// the system does not let blctl take, which Wine never gives; and the words of a stop with no
// manager and of a forced stop that the ask alone finished.
#include "commands.h"
#include "library.h"
#include "output.h"
#include "time_limit.h"

#include "support/scripted_manager.h"

#include <blapi.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

struct AppRun {
  int status;
  std::string out;
};

// `blctl app ...` with the words given, its standard output captured.
AppRun RunApp(const blctl::Args& args, bool asJson = false) {
  blctl::out::UseJson(asJson);
  testing::internal::CaptureStdout();
  int status = blctl::kAppCommand.run(blctl::kAppCommand, args);
  std::string out = testing::internal::GetCapturedStdout();
  blctl::out::UseJson(false);
  return {status, out};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class BlctlStop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string problem;
    unsigned long systemError = 0;
    ASSERT_TRUE(blctl::LoadLibraryFunctions(&problem, &systemError)) << problem;
  }
  void SetUp() override { blctl::SetTimeLimit(5, true); }
  void TearDown() override { blctl::SetTimeLimit(0, false); }
};

TEST_F(BlctlStop, AForcedStopThatCannotEndTheManagerExits16WithTheSystemsError) {
  ScriptedManager manager;
  manager.SetReply(CMD_QUIT, 0);  // refuses the quit, and stays
  AppRun stop = RunApp({"stop", "--force"});
  EXPECT_EQ(stop.status, 16) << stop.out;  // BL_ERR_STOP_FAILED
  EXPECT_TRUE(Contains(stop.out,
                       "BlSetAppStatus: BL_ERR_STOP_FAILED (0x10000006): the manager "
                       "(pid 4) refused the quit, and it could not be ended\n"))
      << stop.out;
  EXPECT_TRUE(Contains(stop.out,
                       "\ncause: the system did not let blctl end its process (system "
                       "error 5)\n"))
      << stop.out;
  EXPECT_TRUE(Contains(stop.out, "\nhint: end it from a prompt with the rights over it"))
      << stop.out;
  EXPECT_TRUE(Contains(stop.out, "taskkill /PID 4 /F\n")) << stop.out;

  json object = json::parse(RunApp({"stop", "--force"}, true).out, nullptr, false);
  EXPECT_EQ(object["code"], BL_ERR_STOP_FAILED) << object.dump();
  EXPECT_EQ(object["system_error"], ERROR_ACCESS_DENIED);
  EXPECT_EQ(object["forced"], true);
  EXPECT_EQ(object["ended"], false);
  EXPECT_EQ(object["manager"]["pid"], 4);
}

TEST_F(BlctlStop, AStopThatNeedsNoForceSaysWhatHappened) {
  AppRun none = RunApp({"stop", "--force"});
  EXPECT_EQ(none.status, 0) << none.out;
  EXPECT_EQ(none.out,
            "BlSetAppStatus: BL_OK (0x00000000): the manager was not running: nothing to stop\n");
  EXPECT_EQ(RunApp({"stop"}).out, none.out);

  ScriptedManager manager;
  manager.SetReply(CMD_QUIT, MANAGER_ACK);
  manager.CloseOnQuit();
  AppRun asked = RunApp({"stop", "--force"}, true);
  EXPECT_EQ(asked.status, 0) << asked.out;
  json object = json::parse(asked.out, nullptr, false);
  EXPECT_EQ(object["code"], BL_OK) << asked.out;
  EXPECT_EQ(object["forced"], false) << asked.out;
  EXPECT_EQ(object["manager"]["pid"], 4) << asked.out;
}

}  // namespace
