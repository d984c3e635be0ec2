// The sweep's one interface to the stand-in's failures: for every kind of fallible call, the Nth
// call fails once or from then on, each call is counted once, and disarming ends the failures.
#include "host/fault_sweep/fallible_calls.h"

#include "api/library_state.h"
#include "process_control.h"
#include "registry_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace fault_sweep {
namespace {

bool CallReAlloc() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  HGLOBAL grown = GlobalReAlloc(block, 32, GMEM_MOVEABLE);
  GlobalFree(block);
  return grown != nullptr;
}

bool CallLock() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  void* address = GlobalLock(block);
  if (address != nullptr) {
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return address != nullptr;
}

bool Succeeded(LSTATUS status, HKEY key) {
  if (key != nullptr) {
    RegCloseKey(key);
  }
  return status == ERROR_SUCCESS;
}

bool CallOpen() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExA(HKEY_CURRENT_USER, "Probe", 0, KEY_ALL_ACCESS, &key);
  return Succeeded(status, key);
}

bool CallCreate() {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, "Probe", 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &key, nullptr);
  return Succeeded(status, key);
}

// Through a key opened with a call of another kind.
bool CallOnOpenKey(bool query) {
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_CURRENT_USER, "Probe", 0, KEY_ALL_ACCESS, &key);
  const BYTE data[4] = {1, 0, 0, 0};
  DWORD type = 0;
  LSTATUS status = query ? RegQueryValueExA(key, "Value", nullptr, &type, nullptr, nullptr)
                         : RegSetValueExA(key, "Value", 0, REG_DWORD, data, sizeof data);
  return Succeeded(status, key);
}

bool CallDelete() {
  platform_test::PutRegistryKey("Probe\\Leaf");
  return RegDeleteKeyA(HKEY_CURRENT_USER, "Probe\\Leaf") == ERROR_SUCCESS;
}

bool CallCreateProcess() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  BOOL created = CreateProcessA("probe.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &process);
  if (created) {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  return created != FALSE;
}

bool CallLinkAllocation() {
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  bool allocated = LibraryManagerLink() != nullptr;
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  return allocated;
}

bool CallOnce(FaultPoint call) {
  switch (call) {
    case FaultPoint::GlobalAlloc: {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
      GlobalFree(block);
      return block != nullptr;
    }
    case FaultPoint::GlobalReAlloc:
      return CallReAlloc();
    case FaultPoint::GlobalLock:
      return CallLock();
    case FaultPoint::RegOpenKeyExA:
      return CallOpen();
    case FaultPoint::RegQueryValueExA:
      return CallOnOpenKey(true);
    case FaultPoint::RegCreateKeyExA:
      return CallCreate();
    case FaultPoint::RegSetValueExA:
      return CallOnOpenKey(false);
    case FaultPoint::RegDeleteKeyA:
      return CallDelete();
    case FaultPoint::CreateProcessA:
      return CallCreateProcess();
    case FaultPoint::malloc:  // the library's one, of its ManagerLink
      return CallLinkAllocation();
  }
  return false;
}

TEST(FallibleCalls, TheNthCallFailsOnceOrFromThenOn) {
  CountedLinkAllocation linkAllocation;
  platform_test::SucceedLaunches();
  platform_test::PutRegistryValue("Probe", "Value", REG_DWORD, std::string(4, '\0'));
  for (int kind = 0; kind < kFaultPointCount; ++kind) {
    auto call = static_cast<FaultPoint>(kind);
    for (bool persistent : {false, true}) {
      CallCounts before = CountCalls();
      Arm({call, 2, persistent, ERROR_ACCESS_DENIED});
      std::vector<bool> outcomes;
      for (int round = 0; round < 3; ++round) {
        outcomes.push_back(CallOnce(call));
      }
      DisarmAll();
      outcomes.push_back(CallOnce(call));
      EXPECT_EQ(outcomes, (std::vector<bool>{true, false, !persistent, true}))
          << NameOf(call) << (persistent ? " from then on" : " once");
      EXPECT_EQ((CountCalls() - before)[kind], 4u) << NameOf(call);
    }
  }
  EXPECT_EQ(platform_test::OpenRegistryKeyCount(), 0u);
  EXPECT_EQ(platform_test::OpenProcessHandles(), 0u);
}

// The calls that cannot fail have no fault point, so no test can ask for their failure; they are
// counted all the same, under the names the list gives them.
TEST(FallibleCalls, TheCallsThatCannotFailAreCountedWithoutAPoint) {
  static_assert(kFaultPointCount == 10, "the ten fallible calls of the list");
  static_assert(!platform_test::CanFail(platform_test::Call::RegCloseKey) &&
                    !platform_test::CanFail(platform_test::Call::CloseHandle) &&
                    !platform_test::CanFail(platform_test::Call::FindWindowA) &&
                    !platform_test::CanFail(platform_test::Call::SendMessageA) &&
                    !platform_test::CanFail(platform_test::Call::Sleep),
                "closing, looking up, sending and sleeping cannot be failed");
  EXPECT_STREQ(NameOf(FaultPoint::malloc), "malloc");
  EXPECT_STREQ(NameOf(platform_test::Call::RegCloseKey), "RegCloseKey");
  platform_test::SucceedLaunches();
  EXPECT_TRUE(CallCreate());
  EXPECT_TRUE(CallCreateProcess());
  EXPECT_EQ(platform_test::CallCount(platform_test::Call::RegCloseKey), 1u);
  EXPECT_EQ(platform_test::CallCount(platform_test::Call::CloseHandle), 2u);
}

}  // namespace
}  // namespace fault_sweep
