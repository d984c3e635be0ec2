// The listener exports' window look-ups, sends and registry calls, counted and logged at the
// host's stand-in, with registry failures injected.
#include "blapi.h"

#include "registry_control.h"
#include "support/scripted_manager.h"
#include "support/test_registry.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform_test::Call;
using platform_test::CallCount;
using platform_test::Fail;
using P = platform_test::FaultPoint;
using platform_test::RegistryCall;
using platform_test::RegistryCalls;
using F = platform_test::Call;

const std::string kManagerKey = test_registry::SectionKey(manager_settings::kListenerSection);

unsigned Calls(F function) {
  unsigned count = 0;
  for (const RegistryCall& call : RegistryCalls()) {
    count += call.function == function ? 1 : 0;
  }
  return count;
}

TEST(ListenerCalls, GetLooksNoWindowUp) {
  ScriptedManager manager;
  DWORD flag = 0;
  EXPECT_EQ(BlGetCommStatus(CONN_MODEM, &flag), BL_OK);
  EXPECT_EQ(CallCount(Call::FindWindowA), 0u);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
  EXPECT_EQ(platform_test::OpenRegistryKeyCount(), 0u);
}

TEST(ListenerCalls, ArgumentErrorsTouchNothing) {
  DWORD flag = 0;
  EXPECT_EQ(BlGetCommStatus(3, &flag), BL_ERR_BAD_CONN_TYPE);
  EXPECT_EQ(BlGetCommStatus(CONN_LOCAL, nullptr), BL_ERR_NULL_ARG);
  EXPECT_EQ(BlSetCommStatus(3, 2), BL_ERR_BAD_CONN_STATE);
  EXPECT_EQ(BlSetCommStatus(3, 1), BL_ERR_BAD_CONN_TYPE);
  EXPECT_TRUE(RegistryCalls().empty());
  EXPECT_EQ(CallCount(Call::FindWindowA), 0u);
}

// The state already held: one read, no look-up, no send, no write.
TEST(ListenerCalls, AlreadyHeldStateIsOneReadOnly) {
  ScriptedManager manager;
  test_registry::PutNumber(kManagerKey, "Network", 1);
  EXPECT_EQ(BlSetCommStatus(CONN_NETWORK, 1), BL_OK);
  EXPECT_EQ(CallCount(Call::FindWindowA), 0u);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
  EXPECT_EQ(Calls(F::RegOpenKeyExA), 1u);
  EXPECT_EQ(Calls(F::RegCreateKeyExA), 0u);
}

// The manager stores the flag itself (through the test control, which is not logged): the
// library's own calls are two reads and no write.
TEST(ListenerCalls, WithTheManagerTheLibraryWritesNothing) {
  ScriptedManager manager;
  manager.OnCommand([](WPARAM) { test_registry::PutNumber(kManagerKey, "Modem", 1); });
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_OK);
  EXPECT_EQ(CallCount(Call::FindWindowA), 1u);
  EXPECT_EQ(CallCount(Call::SendMessageA), 1u);
  EXPECT_EQ(Calls(F::RegOpenKeyExA), 2u);
  EXPECT_EQ(Calls(F::RegCreateKeyExA), 0u);
  EXPECT_EQ(Calls(F::RegSetValueExA), 0u);
}

TEST(ListenerCalls, FailedWriteIsReportedWithoutReadingAgain) {
  Fail(P::RegCreateKeyExA, 1, false, ERROR_ACCESS_DENIED);
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_SETTING_WRITE);
  std::vector<F> expected = {F::RegOpenKeyExA, F::RegCreateKeyExA};
  std::vector<F> called;
  for (const RegistryCall& call : RegistryCalls()) {
    called.push_back(call.function);
  }
  EXPECT_EQ(called, expected);
  EXPECT_FALSE(test_registry::KeyExists(kManagerKey));
}

TEST(ListenerCalls, FailedSetIsReportedAndLeavesNoKey) {
  Fail(P::RegSetValueExA, 1, false, ERROR_ACCESS_DENIED);
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_SETTING_WRITE);
  EXPECT_FALSE(test_registry::KeyExists(kManagerKey));
  EXPECT_EQ(platform_test::OpenRegistryKeyCount(), 0u);
}

// The read afterwards is the only confirmation: when it fails, the default stands for the flag,
// and the written value stays.
TEST(ListenerCalls, WriteIsConfirmedOnlyByTheSecondRead) {
  Fail(P::RegOpenKeyExA, 2, false, ERROR_ACCESS_DENIED);
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_NOT_CONFIRMED);
  EXPECT_EQ(test_registry::GetValue(kManagerKey, "Modem")->data, test_registry::NumberBytes(1));
}

// A failed read is not reported: the default is the flag.
TEST(ListenerCalls, FailedReadGivesTheDefault) {
  test_registry::PutNumber(kManagerKey, "Local", 0);
  test_registry::PutNumber(kManagerKey, "Network", 1);
  Fail(P::RegOpenKeyExA, 1, false, ERROR_ACCESS_DENIED);
  Fail(P::RegQueryValueExA, 1, false, ERROR_ACCESS_DENIED);
  DWORD local = 9;
  DWORD network = 9;
  EXPECT_EQ(BlGetCommStatus(CONN_LOCAL, &local), BL_OK);
  EXPECT_EQ(BlGetCommStatus(CONN_NETWORK, &network), BL_OK);
  EXPECT_EQ(local, 1u);
  EXPECT_EQ(network, 0u);
}

}  // namespace
