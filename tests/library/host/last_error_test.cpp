// The system's reason that each export leaves in the thread's last error beside a failure code:
// every failure cause of every export that has one, on the host's stand-in, with the registry's
// statuses, the launch's error and the allocations chosen by the test and both waits run out on
// the virtual clock. The last error is set to a sentinel before each call, so an export that
// leaves it untouched fails.
#include "blapi.h"

#include "process_control.h"
#include "stand_in_control.h"
#include "support/scripted_manager.h"
#include "support/test_registry.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using P = platform_test::FaultPoint;
using platform_test::Fail;

// No reason the library reports has this value.
constexpr DWORD kSentinel = 0x5E471E1u;
// CreateProcessA's error for a file that is no program.
constexpr DWORD kBadExeFormat = 193;

const std::string kCoreKey = test_registry::SectionKey(manager_settings::kCoreSection);
const std::string kListenerKey = test_registry::SectionKey(manager_settings::kListenerSection);

// What a case sets up before its call: the stored settings, a manager window, the stand-in's
// scripted answers and injected failures.
struct Scene {
  std::unique_ptr<ScriptedManager> manager;

  ScriptedManager& Manager() {
    manager = std::make_unique<ScriptedManager>();
    return *manager;
  }
};

void StoreManagerPath(Scene&) {
  test_registry::PutText(kCoreKey, manager_settings::kPathValue, "C:\\Brimlet\\manager.exe");
}

DWORD Start() { return BlSetAppStatus(APP_START, 0); }
DWORD Stop() { return BlSetAppStatus(APP_STOP, 0); }
DWORD Restart() { return BlSetAppStatus(APP_RESTART, 0); }
DWORD SwitchModemOn() { return BlSetCommStatus(CONN_MODEM, 1); }

struct LastErrorCase {
  const char* name;
  void (*setUp)(Scene&);
  DWORD (*call)();
  DWORD result;
  DWORD lastError;
};

std::ostream& operator<<(std::ostream& out, const LastErrorCase& c) { return out << c.name; }

const LastErrorCase kCases[] = {
    // BL_ERR_NO_PATH: the registry's status, or the reason the store gives.
    {"PathKeyCannotBeOpened",
     [](Scene& scene) {
       StoreManagerPath(scene);
       Fail(P::RegOpenKeyExA, 1, false, ERROR_ACCESS_DENIED);
     },
     Start, BL_ERR_NO_PATH, ERROR_ACCESS_DENIED},
    {"PathQueryFails",
     [](Scene& scene) {
       StoreManagerPath(scene);
       Fail(P::RegQueryValueExA, 1, false, ERROR_KEY_DELETED);
     },
     Start, BL_ERR_NO_PATH, ERROR_KEY_DELETED},
    {"PathTooLongForItsBuffer",
     [](Scene&) {
       test_registry::PutText(kCoreKey, manager_settings::kPathValue, std::string(512, 'p'));
     },
     Start, BL_ERR_NO_PATH, ERROR_MORE_DATA},
    {"PathStoredAsNumber",
     [](Scene&) { test_registry::PutNumber(kCoreKey, manager_settings::kPathValue, 1); }, Start,
     BL_ERR_NO_PATH, ERROR_UNSUPPORTED_TYPE},
    {"PathStoredAsExpandableText",
     [](Scene&) {
       test_registry::PutValue(kCoreKey, manager_settings::kPathValue, REG_EXPAND_SZ,
                               test_registry::Raw("%TEMP%\\m.exe\0"));
     },
     Start, BL_ERR_NO_PATH, ERROR_UNSUPPORTED_TYPE},
    {"PathBufferWithoutAnyBlock",
     [](Scene& scene) {
       StoreManagerPath(scene);
       Fail(P::GlobalAlloc, 1, true);
     },
     Start, BL_ERR_NO_PATH, ERROR_NOT_ENOUGH_MEMORY},
    {"PathBufferThatCannotGrow",
     [](Scene& scene) {
       StoreManagerPath(scene);
       Fail(P::GlobalReAlloc);
     },
     Start, BL_ERR_NO_PATH, ERROR_NOT_ENOUGH_MEMORY},

    // BL_ERR_LAUNCH_FAILED: CreateProcessA's own error, the wait's time-out, or no memory.
    {"PathNotSet", [](Scene&) { platform_test::SucceedLaunches(); }, Start, BL_ERR_LAUNCH_FAILED,
     ERROR_PATH_NOT_FOUND},
    // A refusal of the test's choice, with launches refused as scripted and with launches that
    // would succeed.
    {"LaunchRefused",
     [](Scene& scene) {
       StoreManagerPath(scene);
       Fail(P::CreateProcessA, 1, false, kBadExeFormat);
     },
     Start, BL_ERR_LAUNCH_FAILED, kBadExeFormat},
    {"LaunchFailureInjected",
     [](Scene& scene) {
       StoreManagerPath(scene);
       platform_test::SucceedLaunches();
       Fail(P::CreateProcessA, 1, false, ERROR_INVALID_HANDLE);
     },
     Start, BL_ERR_LAUNCH_FAILED, ERROR_INVALID_HANDLE},
    {"WindowNeverAppears",
     [](Scene& scene) {
       StoreManagerPath(scene);
       platform_test::SucceedLaunches();
     },
     Start, BL_ERR_LAUNCH_FAILED, ERROR_TIMEOUT},
    {"CommandLineCannotBeBuilt",
     [](Scene& scene) {
       StoreManagerPath(scene);
       platform_test::SucceedLaunches();
       Fail(P::GlobalAlloc, 2, true);  // all but the path's
     },
     [] { return BlSetAppStatus(APP_START, LAUNCH_FLAG_D); }, BL_ERR_LAUNCH_FAILED,
     ERROR_NOT_ENOUGH_MEMORY},
    {"RestartWhoseLaunchIsRefused",
     [](Scene& scene) {
       StoreManagerPath(scene);
       scene.Manager().CloseOnQuit();  // launches stay refused, as of a program not there
     },
     Restart, BL_ERR_LAUNCH_FAILED, ERROR_FILE_NOT_FOUND},

    // BL_ERR_STOP_FAILED: a refused quit, or a window that stays.
    {"StopRefused", [](Scene& scene) { scene.Manager().SetReply(CMD_QUIT, 0); }, Stop,
     BL_ERR_STOP_FAILED, ERROR_REQUEST_REFUSED},
    {"StopWindowStays",
     [](Scene& scene) { scene.Manager().SetReply(CMD_QUIT, static_cast<LRESULT>(MANAGER_ACK)); },
     Stop, BL_ERR_STOP_FAILED, ERROR_TIMEOUT},
    // A restart ignores the refusal; what fails it is the window that stays.
    {"RestartRefusedWindowStays", [](Scene& scene) { scene.Manager().SetReply(CMD_QUIT, 0); },
     Restart, BL_ERR_STOP_FAILED, ERROR_TIMEOUT},

    // BL_ERR_SETTING_WRITE: the status of the create, the type query or the set, or a stored
    // value of another type, which is never overwritten.
    {"WriteCreateFails", [](Scene&) { Fail(P::RegCreateKeyExA, 1, false, ERROR_ACCESS_DENIED); },
     SwitchModemOn, BL_ERR_SETTING_WRITE, ERROR_ACCESS_DENIED},
    {"WriteTypeQueryFails", [](Scene&) { Fail(P::RegQueryValueExA, 1, false, ERROR_KEY_DELETED); },
     SwitchModemOn, BL_ERR_SETTING_WRITE, ERROR_KEY_DELETED},
    {"WriteSetFails", [](Scene&) { Fail(P::RegSetValueExA, 1, false, ERROR_NOACCESS); },
     SwitchModemOn, BL_ERR_SETTING_WRITE, ERROR_NOACCESS},
    {"StoredFlagIsText", [](Scene&) { test_registry::PutText(kListenerKey, "Modem", "0"); },
     SwitchModemOn, BL_ERR_SETTING_WRITE, ERROR_UNSUPPORTED_TYPE},

    // The argument codes.
    {"VersionWithoutPointer", [](Scene&) {}, [] { return BlGetApiVersion(nullptr); },
     BL_ERR_NULL_ARG, ERROR_INVALID_PARAMETER},
    {"SyncStatusWithoutPointer", [](Scene& scene) { scene.Manager(); },
     [] { return BlGetSyncStatus(nullptr); }, BL_ERR_NULL_ARG, ERROR_INVALID_PARAMETER},
    {"GetCommBadType", [](Scene&) {},
     [] {
       DWORD state = 0;
       return BlGetCommStatus(3, &state);
     },
     BL_ERR_BAD_CONN_TYPE, ERROR_INVALID_PARAMETER},
    {"GetCommWithoutPointer", [](Scene&) {}, [] { return BlGetCommStatus(CONN_LOCAL, nullptr); },
     BL_ERR_NULL_ARG, ERROR_INVALID_PARAMETER},
    {"SetCommBadState", [](Scene&) {}, [] { return BlSetCommStatus(CONN_LOCAL, 2); },
     BL_ERR_BAD_CONN_STATE, ERROR_INVALID_PARAMETER},
    {"SetCommBadType", [](Scene&) {}, [] { return BlSetCommStatus(3, 1); }, BL_ERR_BAD_CONN_TYPE,
     ERROR_INVALID_PARAMETER},
    {"BadAppAction", [](Scene&) {}, [] { return BlSetAppStatus(3, 0); }, BL_ERR_BAD_APP_ACTION,
     ERROR_INVALID_PARAMETER},
};

class LastError : public testing::TestWithParam<LastErrorCase> {};

TEST_P(LastError, TellsWhyTheExportFailed) {
  const LastErrorCase& c = GetParam();
  Scene scene;
  c.setUp(scene);
  SetLastError(kSentinel);
  EXPECT_EQ(c.call(), c.result);
  EXPECT_EQ(GetLastError(), c.lastError);
}

INSTANTIATE_TEST_SUITE_P(Causes, LastError, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LastErrorCase>& param) {
                           return std::string(param.param.name);
                         });

// A stored flag that is not a number is reported and left as it was: the write never replaces
// a value's type.
TEST(LastErrorOfWrite, TextFlagStaysInPlace) {
  test_registry::PutText(kListenerKey, "Modem", "0");
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_SETTING_WRITE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNSUPPORTED_TYPE));
  std::optional<test_registry::StoredValue> stored = test_registry::GetValue(kListenerKey, "Modem");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(stored->data, test_registry::Raw("0\0"));
}

}  // namespace
