// blctl.exe and the manager as a process, under Wine against the reference manager misbehaving
// as each case needs: the manager's process named on every line about it, two managers at once,
// a copy of the program without a window, a manager that hangs (the default time limit), a
// switch the manager did not confirm, a refused stop; and blctl's own loading of BLAPI.dll: none
// beside it, one of the other architecture (BLAPI_OTHER_ARCHITECTURE_DLL), one that lacks an
// export and one of another interface version. System errors are compared by number.
#include "blctl_fixture.h"
#include "support/blctl_run.h"
#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <blapi.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using std::chrono::seconds;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

std::string Pid(DWORD processId) { return "pid " + std::to_string(processId); }

// The process of the window the library talks to: the one FindWindowA finds.
DWORD FoundManagerProcess() {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  DWORD processId = 0;
  if (window != nullptr) {
    GetWindowThreadProcessId(window, &processId);
  }
  return processId;
}

// The program path names the reference manager.
class BlctlManagerProcess : public BlctlWithManagers {
 protected:
  BlctlManagerProcess() : BlctlWithManagers("blctl-process") {}

  void SetUp() override {
    BlctlWithManagers::SetUp();
    test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection),
                           manager_settings::kPathValue, ReferenceManagerPath());
  }

  static void StoreFlag(const char* name, DWORD flag) {
    test_registry::PutNumber(test_registry::SectionKey(manager_settings::kListenerSection), name,
                             flag);
  }
};

// --- the manager's process on every line about it -----------------------------------------

TEST_F(BlctlManagerProcess, NamesTheManagerOnStatusOnAStartAndInJson) {
  // No manager: the key is there, null; comm get sends nothing and has no such key.
  json none = RunBlctl({"--json", "status"}).Object();
  ASSERT_TRUE(none.contains("manager")) << none.dump();
  EXPECT_TRUE(none["manager"].is_null());
  EXPECT_FALSE(RunBlctl({"--json", "comm", "get", "local"}).Object().contains("manager"));

  // blctl starts it: the new manager is named, found after the start.
  BlctlRun start = RunBlctl({"--json", "app", "start"});
  EXPECT_EQ(start.exitCode, 0u) << start.out << start.err;
  DWORD started = FoundManagerProcess();
  ASSERT_NE(started, 0u);
  EXPECT_EQ(start.Object()["manager"]["pid"], started) << start.out;
  EXPECT_TRUE(start.Object()["manager"]["program"].is_string());

  BlctlRun status = RunBlctl({"status"});
  EXPECT_EQ(status.exitCode, 0u);
  EXPECT_EQ(
      status.out.rfind(
          "BlCheckApiStatus: BL_OK (0x00000000): the manager answers (" + Pid(started) + ", ", 0),
      0u)
      << status.out;
  EXPECT_TRUE(Contains(status.out, "reference-manager.exe)\n")) << status.out;
  EXPECT_EQ(status.err, "") << "one manager: no note";

  json object = RunBlctl({"--json", "sync-status"}).Object();
  EXPECT_EQ(object["manager"]["pid"], started) << object.dump();

  // Started again while it runs: nothing is started, and the switches are not applied.
  BlctlRun again = RunBlctl({"app", "start", "-d"});
  EXPECT_EQ(again.exitCode, 0u);
  EXPECT_TRUE(Contains(again.out, "BL_OK (0x00000000): already running (" + Pid(started) +
                                      "); not started again, so the switches are not applied: "
                                      "use restart\n"))
      << again.out;
  EXPECT_EQ(LogLinesOf(ReadManagerLog(logPath_), "start").size(), 1u);
}

// --- two managers ----------------------------------------------------------------------------

TEST_F(BlctlManagerProcess, TwoManagersGiveANoteAndAStopSaysWhichOneRemains) {
  EnvironmentVariables several = {{"BLAPI_REFMGR_MULTIPLE_INSTANCES", "1"}};
  auto first = StartManager(several);
  auto second = StartManager(several);
  DWORD talkedTo = FoundManagerProcess();
  DWORD other = talkedTo == first->Id() ? second->Id() : first->Id();

  BlctlRun status = RunBlctl({"status"});
  EXPECT_EQ(status.exitCode, 0u);
  EXPECT_TRUE(Contains(status.err, "note: 2 manager windows are open (pids ")) << status.err;
  EXPECT_TRUE(Contains(status.err, std::to_string(first->Id())));
  EXPECT_TRUE(Contains(status.err, std::to_string(second->Id())));
  EXPECT_TRUE(Contains(status.err, "the library talks to " + Pid(talkedTo))) << status.err;
  json note = RunBlctl({"--json", "status"}).ErrorObject();
  EXPECT_EQ(note["note"], "several managers") << note.dump();
  EXPECT_EQ(note["talks_to"], talkedTo);
  EXPECT_EQ(note["pids"].size(), 2u);

  // The stop closes the one it asked; the library's wait then sees the other one's window.
  BlctlRun stop = RunBlctl({"app", "stop"});
  EXPECT_EQ(stop.exitCode, 16u) << stop.out;  // BL_ERR_STOP_FAILED
  EXPECT_TRUE(Contains(stop.out, "BL_ERR_STOP_FAILED (0x10000006): the manager (" + Pid(talkedTo) +
                                     ") quit; another one (" + Pid(other) +
                                     ") is still running: run blctl app stop again\n"))
      << stop.out;
  EXPECT_TRUE(Contains(stop.out, "(system error 1460)")) << stop.out;
  EXPECT_FALSE(Contains(stop.out, "refused")) << stop.out;
}

// --- a copy without a window -----------------------------------------------------------------

// A start that timed out leaves its copy running without a window; the next start lists it with
// the command that ends it, and goes ahead all the same (its own copy finds the first one running
// and ends; the time limit ends the wait here).
TEST_F(BlctlManagerProcess, ACopyWithoutAWindowIsListedBeforeTheNextStart) {
  ReferenceManagerProcess windowless;
  ASSERT_TRUE(windowless.Start({{"BLAPI_REFMGR_WINDOW_DELAY", "never"}}));
  ASSERT_TRUE(WaitForLogLine(logPath_, "window-never", windowless.Id(), seconds(10)));
  std::string pid = std::to_string(windowless.Id());

  BlctlRun start = RunBlctl({"--timeout", "5", "app", "start"});
  EXPECT_EQ(start.exitCode, 124u) << start.out << start.err;
  EXPECT_TRUE(Contains(start.err, "note: process " + pid + " of \"")) << start.err;
  EXPECT_TRUE(Contains(start.err, "runs without a manager window")) << start.err;
  EXPECT_TRUE(Contains(start.err, "end it: taskkill /PID " + pid + " /F\n")) << start.err;
  EXPECT_TRUE(WaitForLogLine(logPath_, "already-running", 0, seconds(10)))
      << "the start did not go ahead";
  // The copy it started ended at once (exit code 0): the time-out names it, and the copy that ran
  // before as the likely cause.
  EXPECT_TRUE(Contains(start.err,
                       "the manager's window has not appeared yet; the "
                       "started program (pid "))
      << start.err;
  EXPECT_TRUE(Contains(start.err, ") exited with code 0 after ")) << start.err;
  EXPECT_TRUE(Contains(start.err, " s; likely because a copy without a window (pid " + pid +
                                      ") was running before the start"))
      << start.err;
  EXPECT_FALSE(Contains(start.err, "exited with code 0 after 5.")) << "seen at once: " << start.err;

  json note = RunBlctl({"--json", "--timeout", "3", "app", "restart"}).ErrorObject();
  EXPECT_EQ(note["note"], "copy without window") << note.dump();
  EXPECT_EQ(note["pid"], windowless.Id());
  EXPECT_EQ(note["end"], "taskkill /PID " + pid + " /F");
  windowless.Terminate();
}

// --- a manager that hangs --------------------------------------------------------------------

// Plain `blctl status`, no --timeout: its default limit of 30 s ends it with 124, naming the call,
// the manager's process and the way on. No blctl is left behind; the test ends the manager.
TEST_F(BlctlManagerProcess, AHungManagerEndsStatusAtItsDefaultLimit) {
  auto manager = StartManager({{"BLAPI_REFMGR_HANG_CMD", "0"}});
  std::string pid = std::to_string(manager->Id());

  BlctlRun status = RunBlctl({"status"}, seconds(120));
  ASSERT_TRUE(status.finished) << "blctl status still ran after 120 s";
  EXPECT_EQ(status.exitCode, 124u) << status.out << status.err;
  EXPECT_GE(status.seconds, 29.0);
  EXPECT_LT(status.seconds, 60.0);
  EXPECT_TRUE(Contains(status.err, "blctl: BlCheckApiStatus did not return within 30 s "))
      << status.err;
  EXPECT_TRUE(Contains(status.err, "the manager (pid " + pid + ")")) << status.err;
  EXPECT_TRUE(Contains(status.err, "it may be hung: blctl doctor; taskkill /PID " + pid + " /F\n"))
      << status.err;
  EXPECT_EQ(status.err.find("waiting for"), std::string::npos) << "no console: no waiting line";

  json error = RunBlctl({"--json", "--timeout", "2", "sync-status"}).ErrorObject();
  EXPECT_EQ(error["error"], "timeout") << error.dump();
  EXPECT_EQ(error["call"], "BlGetSyncStatus");
  EXPECT_EQ(error["manager"]["pid"], manager->Id());

  EXPECT_FALSE(BlctlProcessRuns());
  EXPECT_TRUE(EndProcess(manager->Id()));
}

// app restart with the default limits, against a manager that hangs on the quit: blctl gives up
// at the stop's limit (40 s), not the start's (160 s), and says it is the quit that did not
// return; nothing was started.
TEST_F(BlctlManagerProcess, ARestartGivesUpAtTheStopsLimitWhenTheQuitDoesNotReturn) {
  auto manager = StartManager({{"BLAPI_REFMGR_HANG_CMD", "1"}});
  std::string pid = std::to_string(manager->Id());
  BlctlRun restart = RunBlctl({"app", "restart"}, seconds(200));
  ASSERT_TRUE(restart.finished) << "blctl app restart still ran after 200 s";
  EXPECT_EQ(restart.exitCode, 124u) << restart.out << restart.err;
  EXPECT_EQ(restart.out, "");
  EXPECT_TRUE(Contains(restart.err,
                       "blctl: BlSetAppStatus did not return within 40 s (the stop's default "
                       "limit, which the quit of a restart keeps; "))
      << restart.err;
  EXPECT_TRUE(Contains(restart.err, "the quit sent to the manager (pid " + pid +
                                        ") has not returned (it may be hung), so nothing was "
                                        "started: blctl doctor; taskkill /PID " +
                                        pid + " /F\n"))
      << restart.err;
  EXPECT_EQ(ManagerWindowProcesses(), std::vector<DWORD>{manager->Id()});
  EXPECT_FALSE(BlctlProcessRuns());
  EXPECT_TRUE(EndProcess(manager->Id()));
}

// A restart whose old manager was ended meanwhile (as another blctl's --force ends it) goes on to
// start, as the library does; blctl cannot tell that it quit, and says it exited.
TEST_F(BlctlManagerProcess, ARestartSaysExitedWhenTheOldManagerWasEnded) {
  auto manager = StartManager({{"BLAPI_REFMGR_HANG_CMD", "1"}});
  std::string pid = std::to_string(manager->Id());
  StartedProgram restart = StartProgram(BlctlPath(), "\"" + BlctlPath() + "\" app restart", false);
  ASSERT_TRUE(WaitForLogLine(logPath_, "hang", manager->Id(), seconds(20)));
  ASSERT_TRUE(EndProcess(manager->Id()));
  BlctlRun run = FinishProgram(restart, seconds(60));
  EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "BL_OK (0x00000000): the manager (pid " + pid + ") exited (code "))
      << run.out;
  EXPECT_FALSE(Contains(run.out, ") quit;")) << run.out;
  // A quit that is answered still reads "quit".
  BlctlRun again = RunBlctl({"app", "restart"});
  EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
  EXPECT_TRUE(Contains(again.out, ") quit; started (")) << again.out;
}

// --- results that explain themselves ---------------------------------------------------------

TEST_F(BlctlManagerProcess, AnUnconfirmedSwitchSaysWhatTheFlagRead) {
  // A stored 7 counts as on for the manager's toggle, which leaves 0.
  StoreFlag("Network", 7);
  auto manager = StartManager();
  BlctlRun seven = RunBlctl({"comm", "set", "network", "on"});
  EXPECT_EQ(seven.exitCode, 13u) << seven.out;  // BL_ERR_NOT_CONFIRMED
  EXPECT_TRUE(Contains(seven.out,
                       "\ncause: the flag read 7 before the call (neither 0 nor 1), and the "
                       "manager's toggle left 0: run the command again, or store a flag (blctl "
                       "doctor)\n"))
      << seven.out;
  manager->Terminate();

  // A manager that switches without storing: the flag still reads what it read.
  StoreFlag("Network", 0);
  manager = StartManager({{"BLAPI_REFMGR_NO_STORE", "network"}});
  std::string pid = std::to_string(manager->Id());
  BlctlRun unstored = RunBlctl({"comm", "set", "network", "on"});
  EXPECT_EQ(unstored.exitCode, 13u) << unstored.out;
  EXPECT_TRUE(
      Contains(unstored.out, "\ncause: the flag still reads 0 after the toggle: the manager (pid " +
                                 pid + ") did not store the new state before answering\n"))
      << unstored.out;
  json object = RunBlctl({"--json", "comm", "set", "network", "on"}).Object();
  EXPECT_EQ(object["manager"]["pid"], manager->Id());
  EXPECT_TRUE(Contains(object["explanation"].get<std::string>(), "still reads 0"));
  EXPECT_TRUE(object["system_error"].is_null());

  // Confirmed: the keys are the same, the explanation null.
  StoreFlag("Modem", 0);
  json done = RunBlctl({"--json", "comm", "set", "modem", "on"}).Object();
  EXPECT_EQ(done["code"], BL_OK) << done.dump();
  EXPECT_TRUE(done.contains("explanation") && done["explanation"].is_null());
}

TEST_F(BlctlManagerProcess, ARefusedStopGivesThePidAndTheWayOn) {
  auto manager = StartManager({{"BLAPI_REFMGR_QUIT", "refuse"}});
  std::string pid = std::to_string(manager->Id());
  BlctlRun stop = RunBlctl({"app", "stop"});
  EXPECT_EQ(stop.exitCode, 16u) << stop.out;
  EXPECT_TRUE(Contains(stop.out, "\ncause: the manager (pid " + pid +
                                     ") did not acknowledge the quit (system error 4320)\n"))
      << stop.out;
  EXPECT_TRUE(Contains(stop.out, "\nhint: close it from its own window, or end it: taskkill /PID " +
                                     pid + " (taskkill /PID " + pid + " /F to force)\n"))
      << stop.out;
  json object = RunBlctl({"--json", "app", "stop"}).Object();
  EXPECT_EQ(object["system_error"], ERROR_REQUEST_REFUSED);
  EXPECT_EQ(object["manager"]["pid"], manager->Id());
  EXPECT_TRUE(Contains(object["hint"].get<std::string>(), "taskkill /PID " + pid));
}

// --- the words of a stop, a start and a restart ------------------------------------------------

TEST_F(BlctlManagerProcess, StopStartAndRestartNameWhatTheyDid) {
  BlctlRun nothing = RunBlctl({"app", "stop"});
  EXPECT_EQ(nothing.exitCode, 0u) << nothing.out << nothing.err;
  EXPECT_EQ(nothing.out,
            "BlSetAppStatus: BL_OK (0x00000000): the manager was not running: nothing to stop\n");

  auto manager = StartManager();
  DWORD first = manager->Id();
  // No switches given: the already-running line names none.
  BlctlRun again = RunBlctl({"app", "start"});
  EXPECT_EQ(again.exitCode, 0u) << again.out;
  EXPECT_EQ(again.out, "BlSetAppStatus: BL_OK (0x00000000): already running (" + Pid(first) +
                           "); not started again\n");

  // The status line ends with the program as before; the start is on a line of its own.
  BlctlRun status = RunBlctl({"status"});
  EXPECT_EQ(status.exitCode, 0u) << status.out;
  size_t lineEnd = status.out.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << status.out;
  EXPECT_TRUE(Contains(status.out.substr(0, lineEnd + 1), "reference-manager.exe)\n"))
      << status.out;
  EXPECT_EQ(status.out.find("started: ", lineEnd), lineEnd + 1) << status.out;
  EXPECT_TRUE(Contains(status.out, " (local time), running for ")) << status.out;
  json object = RunBlctl({"--json", "status"}).Object();
  ASSERT_TRUE(object["started"].is_string()) << object.dump();
  EXPECT_EQ(object["started"].get<std::string>().size(), 19u) << object.dump();
  EXPECT_EQ(object["started"].get<std::string>()[10], 'T') << object.dump();
  EXPECT_TRUE(object["running_seconds"].is_number_unsigned()) << object.dump();
  EXPECT_LT(object["running_seconds"].get<unsigned>(), 600u) << object.dump();

  // A restart names the process that quit and the one that started.
  BlctlRun restart = RunBlctl({"app", "restart"}, seconds(150));
  EXPECT_EQ(restart.exitCode, 0u) << restart.out << restart.err;
  DWORD second = FoundManagerProcess();
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_TRUE(Contains(restart.out, "BL_OK (0x00000000): the manager (" + Pid(first) +
                                        ") quit; started (" + Pid(second) + ", "))
      << restart.out;
  EXPECT_TRUE(manager->WaitForExit(seconds(10)));
  EndProcess(second);
}

// A manager that exits on the quit without answering it: its exit code, and no command to end a
// process that is gone.
TEST_F(BlctlManagerProcess, AStopWhoseManagerExitedWithoutAnswering) {
  auto manager = StartManager({{"BLAPI_REFMGR_EXIT_CMD", "1"}});
  BlctlRun stop = RunBlctl({"app", "stop"});
  EXPECT_TRUE(Contains(stop.out, "\ncause: the manager (" + Pid(manager->Id()) +
                                     ") exited (code 3) without answering the quit"))
      << stop.out;
  EXPECT_FALSE(Contains(stop.out, "taskkill")) << stop.out;
  EXPECT_FALSE(Contains(stop.out, "hint:")) << stop.out;
}

// A time-out inside a request that changes something says that it was sent.
TEST_F(BlctlManagerProcess, ATimedOutRequestSaysItWasSent) {
  auto manager = StartManager({{"BLAPI_REFMGR_HANG_CMD", "3"}});  // CMD_RESET_COMM
  BlctlRun reset = RunBlctl({"--timeout", "2", "reset-comm"});
  EXPECT_EQ(reset.exitCode, 124u) << reset.out << reset.err;
  EXPECT_TRUE(Contains(reset.err,
                       "BlResetComm did not return within 2 s (--timeout): the request "
                       "was sent to the manager (" +
                           Pid(manager->Id()) +
                           "), which has not answered (it may be hung); it may still "
                           "take effect when the manager answers"))
      << reset.err;
  EXPECT_TRUE(EndProcess(manager->Id()));
}

// app stop --force: a manager that hangs on the quit, one that refuses it and one that accepts
// it; each is gone after it, and the line says whether it was asked or ended.
TEST_F(BlctlManagerProcess, AForcedStopEndsWhatDoesNotQuit) {
  struct Case {
    const char* name;
    EnvironmentVariables environment;
    std::vector<std::string> args;
    const char* says;  // empty: the ask alone stopped it
  };
  const Case cases[] = {
      {"hangs on the quit, within a limit shorter than the system takes to count it hung",
       {{"BLAPI_REFMGR_HANG_CMD", "1"}},
       {"--timeout", "3", "app", "stop", "--force"},
       ") did not answer the quit within 3 s; its process was ended\n"},
      {"hangs on the quit: ended once the system counts its window hung, long before the limit",
       {{"BLAPI_REFMGR_HANG_CMD", "1"}},
       {"--timeout", "30", "app", "stop", "--force"},
       ") hangs on the quit (the system counts its window as hung); its process was ended\n"},
      {"refuses the quit",
       {{"BLAPI_REFMGR_QUIT", "refuse"}},
       {"app", "stop", "--force"},
       ") refused the quit; its process was ended\n"},
      {"accepts the quit", {}, {"app", "stop", "--force"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = StartManager(c.environment);
    BlctlRun stop = RunBlctl(c.args, seconds(60));
    EXPECT_EQ(stop.exitCode, 0u) << stop.out << stop.err;
    EXPECT_TRUE(manager->WaitForExit(seconds(5))) << "still running after " << stop.out;
    EXPECT_EQ(FindManagerWindowOf(manager->Id()), nullptr);
    if (*c.says != '\0') {
      EXPECT_TRUE(
          Contains(stop.out, "BL_OK (0x00000000): the manager (" + Pid(manager->Id()) + c.says))
          << stop.out;
    } else {
      EXPECT_TRUE(Contains(stop.out, "BL_OK (0x00000000): done (" + Pid(manager->Id())))
          << stop.out;
    }
    manager->Terminate();
  }
  auto refusing = StartManager({{"BLAPI_REFMGR_QUIT", "refuse"}});
  json object = RunBlctl({"--json", "app", "stop", "--force"}).Object();
  EXPECT_EQ(object["forced"], true) << object.dump();
  EXPECT_EQ(object["ended"], true) << object.dump();
  EXPECT_EQ(object["manager"]["pid"], refusing->Id());
  refusing->Terminate();
}

// --- blctl's own loading of BLAPI.dll --------------------------------------------------------

// A folder of its own with a copy of blctl.exe and, when given, a DLL copied beside it as
// BLAPI.dll; removed at the end.
class BlctlCopy {
 public:
  explicit BlctlCopy(const std::string& dll = "") : folder_(UniqueTemporaryPath("blctl-copy")) {
    EXPECT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    EXPECT_TRUE(CopyFileA(BlctlPath().c_str(), Program().c_str(), FALSE));
    if (!dll.empty()) {
      EXPECT_TRUE(CopyFileA(dll.c_str(), Dll().c_str(), FALSE)) << dll;
    }
  }
  ~BlctlCopy() {
    DeleteFileA(Program().c_str());
    DeleteFileA(Dll().c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  BlctlCopy(const BlctlCopy&) = delete;
  BlctlCopy& operator=(const BlctlCopy&) = delete;

  std::string Folder() const { return folder_; }
  std::string Program() const { return folder_ + "\\blctl.exe"; }
  std::string Dll() const { return folder_ + "\\BLAPI.dll"; }
  BlctlRun Run(const std::vector<std::string>& args) const {
    return RunBlctl(args, seconds(60), Program());
  }

 private:
  std::string folder_;
};

std::string ForeignDll(const char* variant) {
  return ProgramFolder() + "foreign-blapi\\" + variant + "\\BLAPI.dll";
}

TEST(BlctlLibrary, NoDllBesideIt) {
  BlctlCopy alone;
  for (const char* command : {"status", "version"}) {
    BlctlRun run = alone.Run({command});
    EXPECT_EQ(run.exitCode, 5u) << command;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(
        run.err, "blctl: BLAPI.dll was not found in " + alone.Folder() + " (system error 126)"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "beside blctl.exe")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  json error = alone.Run({"--json", "--version"}).ErrorObject();
  EXPECT_EQ(error["error"], "library") << error.dump();
  EXPECT_EQ(error["system_error"], ERROR_MOD_NOT_FOUND);
  // Help and usage errors need no library.
  EXPECT_EQ(alone.Run({"--help"}).exitCode, 0u);
  EXPECT_EQ(alone.Run({"frobnicate"}).exitCode, 2u);
}

// The working folder for the life of the object, then the one before.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) {
    char before[MAX_PATH * 2];
    DWORD length = GetCurrentDirectoryA(sizeof before, before);
    before_.assign(before, length < sizeof before ? length : 0);
    EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
  }
  ~WorkingFolder() { SetCurrentDirectoryA(before_.c_str()); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string before_;
};

// blctl alone in its folder, run from a folder that holds a BLAPI.dll (one that loads and
// answers --version, as the library would): that DLL is never loaded, and the message names
// blctl's own folder.
TEST(BlctlLibrary, NeverTheDllOfTheWorkingFolder) {
  BlctlCopy alone;
  std::string planted = ForeignDll("other-version");
  WorkingFolder working(planted.substr(0, planted.find_last_of('\\')));
  for (const char* command : {"--version", "status"}) {
    BlctlRun run = alone.Run({command});
    EXPECT_EQ(run.exitCode, 5u) << command << ": " << run.out << run.err;
    EXPECT_EQ(run.out, "") << "the planted DLL answered: " << run.out;
    EXPECT_TRUE(Contains(run.err, "BLAPI.dll was not found in " + alone.Folder() + " ")) << run.err;
    EXPECT_FALSE(Contains(run.err, "foreign-blapi")) << run.err;
  }
}

TEST(BlctlLibrary, ADllThatLacksAnExport) {
  BlctlCopy copy(ForeignDll("missing-export"));
  BlctlRun run = copy.Run({"status"});
  EXPECT_EQ(run.exitCode, 5u) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "BLAPI.dll lacks the export BlDisplayFileLink (ordinal 1110): "))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "blctl-copy")) << "the DLL's path: " << run.err;
  json error = copy.Run({"--json", "version"}).ErrorObject();
  EXPECT_EQ(error["error"], "library");
  EXPECT_TRUE(error["system_error"].is_null());
}

// All twelve exports, but another interface version: --version notes it, doctor's library line
// is a problem.
TEST(BlctlLibrary, AnotherInterfaceVersion) {
  BlctlCopy copy(ForeignDll("other-version"));
  BlctlRun version = copy.Run({"--version"});
  EXPECT_EQ(version.exitCode, 0u) << version.out << version.err;
  EXPECT_TRUE(Contains(version.out,
                       "interface version 0x00020000\nnote: the library's interface "
                       "version is not 0x00010001"))
      << version.out;
  json object = copy.Run({"--json", "--version"}).Object();
  EXPECT_EQ(object["interface_version"], 0x00020000u);
  EXPECT_TRUE(object["note"].is_string());
  EXPECT_TRUE(RunBlctl({"--json", "--version"}).Object()["note"].is_null());

  BlctlRun doctor = copy.Run({"doctor"});
  EXPECT_EQ(doctor.exitCode, 1u);
  EXPECT_EQ(doctor.out.rfind("problem library: ", 0), 0u) << doctor.out;
  EXPECT_TRUE(Contains(doctor.out, "blctl was built for 0x00010001")) << doctor.out;
}

// --- a folder whose name the ANSI code page lacks -------------------------------------------

// Two folders side by side: "\uFF58bin" (a fullwidth x, which no single-byte code page has) and
// its plain twin "xbin", which the system's "best fit" makes of the first name. Each holds the
// files given; all are removed at the end.
class TwinFolders {
 public:
  TwinFolders() : base_(Wide(UniqueTemporaryPath("blctl-twins"))) {
    EXPECT_TRUE(CreateDirectoryW(base_.c_str(), nullptr));
    EXPECT_TRUE(CreateDirectoryW(Fullwidth().c_str(), nullptr));
    EXPECT_TRUE(CreateDirectoryW(Plain().c_str(), nullptr));
  }
  ~TwinFolders() {
    for (const std::wstring& file : files_) {
      DeleteFileW(file.c_str());
    }
    RemoveDirectoryW(Fullwidth().c_str());
    RemoveDirectoryW(Plain().c_str());
    RemoveDirectoryW(base_.c_str());
  }
  TwinFolders(const TwinFolders&) = delete;
  TwinFolders& operator=(const TwinFolders&) = delete;

  std::wstring Fullwidth() const { return base_ + L"\\\uFF58bin"; }
  std::wstring Plain() const { return base_ + L"\\xbin"; }
  // The plain twin's path in the ANSI code page (it has one).
  std::string PlainAnsi() const { return Narrow(Plain()); }

  void Copy(const std::string& from, const std::wstring& folder, const wchar_t* name) {
    std::wstring to = folder + L"\\" + name;
    EXPECT_TRUE(CopyFileW(Wide(from).c_str(), to.c_str(), FALSE)) << from;
    files_.push_back(to);
  }

  static std::wstring Wide(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                     &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
  }
  static std::string Narrow(const std::wstring& wide) {
    std::string ansi(wide.size() * 2, '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                     &ansi[0], static_cast<int>(ansi.size()), nullptr, nullptr);
    ansi.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return ansi;
  }

 private:
  std::wstring base_;
  std::vector<std::wstring> files_;
};

// This process's working folder for the life of the object (by the wide calls), then the one
// before: a program named by a relative path is started from it, by its real name.
class WideWorkingFolder {
 public:
  explicit WideWorkingFolder(const std::wstring& folder) {
    wchar_t before[MAX_PATH * 2];
    DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, before);
    before_.assign(before, length < MAX_PATH * 2 ? length : 0);
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  }
  ~WideWorkingFolder() { SetCurrentDirectoryW(before_.c_str()); }
  WideWorkingFolder(const WideWorkingFolder&) = delete;
  WideWorkingFolder& operator=(const WideWorkingFolder&) = delete;

 private:
  std::wstring before_;
};

// blctl and the real BLAPI.dll in the fullwidth folder, a DLL that lacks an export in the plain
// twin: blctl loads its own DLL, and names its folder without making it the twin ('?' for the
// character in text, the name itself in JSON).
TEST(BlctlLibrary, ItsOwnFolderWhateverItsName) {
  TwinFolders twins;
  twins.Copy(BlctlPath(), twins.Fullwidth(), L"blctl.exe");
  twins.Copy(ProgramFolder() + "BLAPI.dll", twins.Fullwidth(), L"BLAPI.dll");
  twins.Copy(ForeignDll("missing-export"), twins.Plain(), L"BLAPI.dll");
  twins.Copy(BlctlPath(), twins.Plain(), L"blctl.exe");
  WideWorkingFolder working(twins.Fullwidth());
  struct Case {
    const char* args;
    DWORD exitCode;
  };
  const Case cases[] = {{"--version", 0}, {"version", 0}, {"doctor", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    BlctlRun run =
        RunProgram(".\\blctl.exe", std::string("blctl.exe ") + c.args, seconds(60), false);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_FALSE(Contains(run.err, "lacks the export")) << run.err;
    EXPECT_FALSE(Contains(run.out + run.err, "\\xbin\\")) << run.out << run.err;
  }
  BlctlRun version = RunProgram(".\\blctl.exe", "blctl.exe --version", seconds(60), false);
  EXPECT_TRUE(Contains(version.out, "\\?bin\\BLAPI.dll, file version 1.")) << version.out;
  BlctlRun doctor = RunProgram(".\\blctl.exe", "blctl.exe doctor", seconds(60), false);
  EXPECT_EQ(doctor.out.rfind("ok      library: ", 0), 0u) << doctor.out;
  json object =
      RunProgram(".\\blctl.exe", "blctl.exe --json --version", seconds(60), false).Object();
  std::string library = object["library"].is_string() ? object["library"] : "";
  EXPECT_TRUE(Contains(library,
                       "\\\xEF\xBD\x98"
                       "bin\\BLAPI.dll"))
      << object.dump();
}

// A copy of the reference manager without a window, started from its wide path (as the library
// starts one: no handles inherited, null standard handles); ended at the end of its scope.
class WindowlessCopy {
 public:
  explicit WindowlessCopy(const std::wstring& program) {
    ScopedEnvironmentVariable never("BLAPI_REFMGR_WINDOW_DELAY", "never");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    std::vector<wchar_t> commandLine(1, L'\0');  // the call may write into it
    EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info_))
        << GetLastError();
  }
  ~WindowlessCopy() {
    if (info_.hProcess != nullptr) {
      TerminateProcess(info_.hProcess, 1);
      WaitForSingleObject(info_.hProcess, 5000);
      CloseHandle(info_.hProcess);
      CloseHandle(info_.hThread);
    }
  }
  WindowlessCopy(const WindowlessCopy&) = delete;
  WindowlessCopy& operator=(const WindowlessCopy&) = delete;
  DWORD Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_ = {};
};

// A manager's copy without a window runs from the fullwidth folder, and the configured program is
// its plain twin: that copy is not the configured program, so no note names it nor hints to end
// it; the same copy run from the plain twin is named.
TEST_F(BlctlManagerProcess, ALookAlikeProgramIsNotTheConfiguredOne) {
  TwinFolders twins;
  twins.Copy(ReferenceManagerPath(), twins.Fullwidth(), L"reference-manager.exe");
  twins.Copy(ReferenceManagerPath(), twins.Plain(), L"reference-manager.exe");
  test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection),
                         manager_settings::kPathValue,
                         twins.PlainAnsi() + "\\reference-manager.exe");
  DWORD lookAlikeId = 0;
  {  // one copy at a time: a second finds the first one's mark and ends
    WindowlessCopy lookAlike(twins.Fullwidth() + L"\\reference-manager.exe");
    ASSERT_TRUE(WaitForLogLine(logPath_, "window-never", lookAlike.Id(), seconds(10)));
    lookAlikeId = lookAlike.Id();
    std::string pid = std::to_string(lookAlikeId);
    for (const char* command : {"status", "doctor"}) {
      SCOPED_TRACE(command);
      BlctlRun run = RunBlctl({command});
      EXPECT_FALSE(Contains(run.out + run.err, "taskkill /PID " + pid)) << run.out << run.err;
      EXPECT_FALSE(Contains(run.out + run.err, "process " + pid + " of")) << run.out << run.err;
    }
  }
  WindowlessCopy same(twins.Plain() + L"\\reference-manager.exe");
  ASSERT_TRUE(WaitForLogLine(logPath_, "window-never", same.Id(), seconds(10)));
  BlctlRun status = RunBlctl({"status"});
  EXPECT_TRUE(Contains(status.err, "taskkill /PID " + std::to_string(same.Id()) + " /F"))
      << status.err;
  EXPECT_NE(same.Id(), lookAlikeId);
}

// BLAPI_OTHER_ARCHITECTURE_DLL names a BLAPI.dll of the other architecture (the 64-bit tree's
// entries set it, in the prefix that runs both kinds).
TEST(BlctlLibrary, TheOtherArchitecturesDll) {
  char dll[MAX_PATH] = {};
  if (GetEnvironmentVariableA("BLAPI_OTHER_ARCHITECTURE_DLL", dll, sizeof dll) == 0) {
    GTEST_SKIP() << "BLAPI_OTHER_ARCHITECTURE_DLL is not set";
  }
  BlctlCopy copy(dll);
  std::string own = std::to_string(sizeof(void*) * 8) + "-bit";
  std::string other = sizeof(void*) == 8 ? "32-bit" : "64-bit";
  BlctlRun run = copy.Run({"status"});
  EXPECT_EQ(run.exitCode, 5u) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, copy.Dll() + " is a " + other + " DLL (system error 193)"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "this blctl is " + own + ": it needs the " + own + " BLAPI.dll"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, sizeof(void*) == 8 ? "the x64 folder's" : "the x86 folder's"));
  EXPECT_EQ(copy.Run({"--json", "status"}).ErrorObject()["system_error"], ERROR_BAD_EXE_FORMAT);
}

}  // namespace
