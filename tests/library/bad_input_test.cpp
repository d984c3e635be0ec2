// Bad input at the boundary, one table: null output pointers, and connection types, listener
// states and application actions out of range, with the fixed orders of the checks. Each gives its
// code with nothing read, sent, written or launched: the output is not written, a running manager
// receives nothing and the settings stay as they were, on both builds; on the host the stand-in
// also counts no window look-up, registry call, global-memory call or process creation at all.
// (flags and value have no out-of-range class: every 32-bit value is valid there.)
#include "blapi.h"

#include "support/scripted_manager.h"
#include "support/settings_fixture.h"
#include "support/system_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kUntouched = 0xCCCCCCCC;
const DWORD kOutOfRange[] = {3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
const std::string kListenerKey = test_registry::SectionKey(manager_settings::kListenerSection);

struct BadInput {
  std::string name;
  std::function<DWORD(DWORD* out)> call;  // `out` is where a valid output pointer points
  DWORD expected;
};

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::vector<BadInput> BadInputs() {
  std::vector<BadInput> inputs = {
      {"BlGetApiVersion(null)", [](DWORD*) { return BlGetApiVersion(nullptr); }, BL_ERR_NULL_ARG},
      {"BlGetSyncStatus(null)", [](DWORD*) { return BlGetSyncStatus(nullptr); }, BL_ERR_NULL_ARG},
  };
  for (DWORD type : {CONN_LOCAL, CONN_MODEM, CONN_NETWORK}) {
    inputs.push_back({"BlGetCommStatus(" + Hex(type) + ", null)",
                      [type](DWORD*) { return BlGetCommStatus(type, nullptr); }, BL_ERR_NULL_ARG});
    for (DWORD state : {2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
      inputs.push_back({"BlSetCommStatus(" + Hex(type) + ", " + Hex(state) + ")",
                        [type, state](DWORD*) { return BlSetCommStatus(type, state); },
                        BL_ERR_BAD_CONN_STATE});
    }
  }
  for (DWORD type : kOutOfRange) {
    inputs.push_back({"BlGetCommStatus(" + Hex(type) + ", state)",
                      [type](DWORD* out) { return BlGetCommStatus(type, out); },
                      BL_ERR_BAD_CONN_TYPE});
    // The type is checked before the pointer.
    inputs.push_back({"BlGetCommStatus(" + Hex(type) + ", null)",
                      [type](DWORD*) { return BlGetCommStatus(type, nullptr); },
                      BL_ERR_BAD_CONN_TYPE});
    for (DWORD state : {0u, 1u}) {
      inputs.push_back({"BlSetCommStatus(" + Hex(type) + ", " + Hex(state) + ")",
                        [type, state](DWORD*) { return BlSetCommStatus(type, state); },
                        BL_ERR_BAD_CONN_TYPE});
    }
    // The state is checked before the type.
    for (DWORD state : kOutOfRange) {
      inputs.push_back({"BlSetCommStatus(" + Hex(type) + ", " + Hex(state) + ")",
                        [type, state](DWORD*) { return BlSetCommStatus(type, state); },
                        BL_ERR_BAD_CONN_STATE});
    }
    for (DWORD flags : {0u, 0x113u, 0xFFFFFFFFu}) {
      DWORD action = type;
      inputs.push_back({"BlSetAppStatus(" + Hex(action) + ", " + Hex(flags) + ")",
                        [action, flags](DWORD*) { return BlSetAppStatus(action, flags); },
                        BL_ERR_BAD_APP_ACTION});
    }
  }
  return inputs;
}

// Settings that a read, a write or a start would touch: a listener flag that each listener
// export would change, and a program path that a start would read.
class BadInputAtTheBoundary : public CleanSettings {
 protected:
  void SetUp() override {
    CleanSettings::SetUp();
    test_registry::PutNumber(kListenerKey, "Local", 0);
    test_registry::PutNumber(kListenerKey, "Modem", 1);
    test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection),
                           manager_settings::kPathValue, "C:\\no\\such.exe");
  }

  static void ExpectSettingsAsPut() {
    EXPECT_EQ(test_registry::GetValue(kListenerKey, "Local")->data, test_registry::NumberBytes(0));
    EXPECT_EQ(test_registry::GetValue(kListenerKey, "Modem")->data, test_registry::NumberBytes(1));
    EXPECT_FALSE(test_registry::GetValue(kListenerKey, "Network").has_value());
  }

  static void ExpectEachGivesItsCodeAndTouchesNothing(const ScriptedManager* manager) {
    for (const BadInput& input : BadInputs()) {
      SCOPED_TRACE(input.name);
      SystemCallCounter counter;
      DWORD out = kUntouched;
      EXPECT_EQ(input.call(&out), input.expected);
      EXPECT_EQ(out, kUntouched);
      EXPECT_EQ(counter.CallsMade(), "");
      if (manager != nullptr) {
        EXPECT_TRUE(manager->Received().empty());
      }
    }
    ExpectSettingsAsPut();
  }
};

TEST_F(BadInputAtTheBoundary, WithoutAManager) { ExpectEachGivesItsCodeAndTouchesNothing(nullptr); }

TEST_F(BadInputAtTheBoundary, WithAManagerRunning) {
  ScriptedManager manager;
  manager.SetReply(CMD_STATUS, static_cast<LRESULT>(MANAGER_ACK));
  manager.SetReply(CMD_QUIT, static_cast<LRESULT>(MANAGER_ACK));
  manager.CloseOnQuit();
  ExpectEachGivesItsCodeAndTouchesNothing(&manager);
  // The manager was there all along to be reached: a valid call reaches it.
  EXPECT_EQ(BlCheckApiStatus(), BL_OK);
  EXPECT_EQ(manager.Received().size(), 1u);
}

}  // namespace
