// A client of one architecture and the reference manager of the other: a 64-bit program and a
// 32-bit manager, or the other way round, in one 64-bit Wine prefix (tests/library/CMakeLists.txt
// runs this program both ways). The client is a real one: it loads BLAPI.dll from beside itself and
// calls its exports, and the manager it drives is the one BLAPI_REFERENCE_MANAGER names, started
// through BlSetAppStatus. HKCU\Software is one key for 32-bit and 64-bit programs alike, so the
// settings the manager stores are the ones the library reads back.
#include "blapi.h"

#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"
#include "support/windows_handles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A bound, not an expectation: a manager ends within a few milliseconds of its window.
const std::chrono::milliseconds kExitTimeout(10000);

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

// 32 or 64: whether a process runs as a 32-bit program on a 64-bit system (WOW64) or natively.
int ProcessBits(HANDLE process) {
  BOOL selfWow = FALSE;
  BOOL wow = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &selfWow) || !IsWow64Process(process, &wow)) {
    return 0;
  }
  bool systemIs64Bit = sizeof(void*) == 8 || selfWow;
  return systemIs64Bit && !wow ? 64 : 32;
}

// The exports, found by name in the BLAPI.dll beside this program.
class Blapi {
 public:
  Blapi() : module_(LoadLibraryA("BLAPI.dll")) {}

  bool Loaded() const { return module_.IsValid(); }

  DWORD CheckApiStatus() const { return Get<DWORD(WINAPI*)()>("BlCheckApiStatus")(); }
  DWORD GetSyncStatus(DWORD* status) const {
    return Get<DWORD(WINAPI*)(DWORD*)>("BlGetSyncStatus")(status);
  }
  DWORD RefreshConduitInfo() const { return Get<DWORD(WINAPI*)()>("BlRefreshConduitInfo")(); }
  DWORD DisplayLog(DWORD value) const { return Get<DWORD(WINAPI*)(DWORD)>("BlDisplayLog")(value); }
  DWORD SetCommStatus(DWORD type, DWORD state) const {
    return Get<DWORD(WINAPI*)(DWORD, DWORD)>("BlSetCommStatus")(type, state);
  }
  DWORD GetCommStatus(DWORD type, DWORD* state) const {
    return Get<DWORD(WINAPI*)(DWORD, DWORD*)>("BlGetCommStatus")(type, state);
  }
  DWORD SetAppStatus(DWORD action, DWORD flags) const {
    return Get<DWORD(WINAPI*)(DWORD, DWORD)>("BlSetAppStatus")(action, flags);
  }

 private:
  template <typename Function>
  Function Get(const char* name) const {
    FARPROC address = GetProcAddress(module_.Get(), name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  }

  LoadedModule module_;
};

// Every test starts with no settings and no manager, the program path set to the manager of the
// other architecture, and the manager's log going to a file of the test's own.
class CrossArchitecture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(blapi_.Loaded()) << "BLAPI.dll: error " << GetLastError();
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
    logPath_ = UniqueTemporaryPath("cross-architecture") + ".log";
    log_ = std::make_unique<ScopedEnvironmentVariable>("BLAPI_REFMGR_LOG", logPath_);
    test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection),
                           manager_settings::kPathValue, ReferenceManagerPath());
  }

  void TearDown() override {
    EndManagerProcesses();
    EXPECT_TRUE(test_registry::DeleteSettings());
    DeleteFileA(logPath_.c_str());
  }

  std::vector<ManagerLogLine> Log(const std::string& event) const {
    return LogLinesOf(ReadManagerLog(logPath_), event);
  }

  // Starts the manager through the library and checks that it is of the architecture this test
  // is about: the one BLAPI_EXPECTED_MANAGER_BITS gives.
  void StartManager(DWORD flags = 0) {
    ASSERT_EQ(blapi_.SetAppStatus(APP_START, flags), BL_OK);
    std::vector<ManagerLogLine> starts = Log("start");
    ASSERT_EQ(starts.size(), 1u);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, starts.front().Pid());
    ASSERT_NE(process, nullptr);
    int bits = ProcessBits(process);
    CloseHandle(process);
    const char* expected = std::getenv("BLAPI_EXPECTED_MANAGER_BITS");
    ASSERT_NE(expected, nullptr) << "BLAPI_EXPECTED_MANAGER_BITS is not set";
    EXPECT_EQ(bits, std::atoi(expected)) << "the manager's architecture";
    EXPECT_EQ(ProcessBits(GetCurrentProcess()), static_cast<int>(sizeof(void*) * 8));
  }

  Blapi blapi_;
  std::string logPath_;
  std::unique_ptr<ScopedEnvironmentVariable> log_;
};

// Replies with bit 31 set reach a 64-bit sender of a 32-bit manager sign-extended; both kinds of
// client must come to the same result, and a caller's value must arrive as it was given.
TEST_F(CrossArchitecture, StatusSyncStatusAndRepliesReadAlike) {
  ScopedEnvironmentVariable sync("BLAPI_REFMGR_REPLY_2", "0x80000000");
  ScopedEnvironmentVariable refresh("BLAPI_REFMGR_REPLY_8", "0x89ABCDEF");
  ScopedEnvironmentVariable quiet("BLAPI_REFMGR_QUIET", "1");
  StartManager();

  EXPECT_EQ(blapi_.CheckApiStatus(), BL_OK);
  DWORD status = 0xCCCCCCCC;
  EXPECT_EQ(blapi_.GetSyncStatus(&status), BL_OK);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(blapi_.RefreshConduitInfo(), 0x89ABCDEFu);
  EXPECT_EQ(blapi_.DisplayLog(0xA5A5A5A5u), BL_OK);

  std::vector<ManagerLogLine> messages = Log("message");
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[3].Field("cmd"), std::to_string(CMD_SHOW_LOG));
  EXPECT_EQ(messages[3].Field("lparam"), "0xA5A5A5A5");
}

TEST_F(CrossArchitecture, ToggleIsConfirmedInTheSharedSettings) {
  StartManager();
  EXPECT_EQ(blapi_.SetCommStatus(CONN_MODEM, 1), BL_OK);
  DWORD stored = 0;
  EXPECT_TRUE(test_registry::ReadNumber(
      test_registry::SectionKey(manager_settings::kListenerSection), "Modem", &stored));
  EXPECT_EQ(stored, 1u);
  DWORD state = 0xCCCCCCCC;
  EXPECT_EQ(blapi_.GetCommStatus(CONN_MODEM, &state), BL_OK);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(blapi_.SetCommStatus(CONN_LOCAL, 0), BL_OK);

  std::vector<ManagerLogLine> toggles = Log("toggle");
  ASSERT_EQ(toggles.size(), 2u);
  EXPECT_EQ(toggles[0].Field("listener"), "Modem");
  EXPECT_EQ(toggles[1].Field("listener"), "Local");
  EXPECT_EQ(toggles[1].Field("stored"), "yes");
}

TEST_F(CrossArchitecture, StopsAndStartsTheManager) {
  StartManager(LAUNCH_FLAG_D | LAUNCH_FLAG_V);
  EXPECT_EQ(Log("start").front().Field("command-line"), " -d -v");
  EXPECT_EQ(blapi_.SetAppStatus(APP_STOP, 0), BL_OK);
  EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_EQ(blapi_.CheckApiStatus(), BL_ERR_NOT_RUNNING);
  // The process ends once its window has gone, after its log's last line.
  EXPECT_TRUE(WaitForLogLine(logPath_, "exit", Log("start").front().Pid(), kExitTimeout));

  EXPECT_EQ(blapi_.SetAppStatus(APP_START, LAUNCH_FLAG_C), BL_OK);
  EXPECT_NE(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
  std::vector<ManagerLogLine> starts = Log("start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].Field("command-line"), " -c");
  EXPECT_EQ(blapi_.CheckApiStatus(), BL_OK);
}

}  // namespace
