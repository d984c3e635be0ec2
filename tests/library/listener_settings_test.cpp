// BlGetCommStatus and BlSetCommStatus, and the ManagerLink members behind them, against the
// settings in the registry and a scripted manager window.
#include "blapi.h"
#include "manager/manager_link.h"

#include "support/scripted_manager.h"
#include "support/settings_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using test_registry::StoredValue;

const std::string kManagerKey = test_registry::SectionKey(manager_settings::kListenerSection);

struct Listener {
  const char* name;
  DWORD type;
  const char* valueName;
  DWORD defaultState;
  WPARAM toggleCommand;
};

std::ostream& operator<<(std::ostream& out, const Listener& l) { return out << l.name; }

const Listener kLocal{"Local", CONN_LOCAL, "Local", 1, IDM_TOGGLE_LOCAL};
const Listener kModem{"Modem", CONN_MODEM, "Modem", 0, IDM_TOGGLE_MODEM};
const Listener kNetwork{"Network", CONN_NETWORK, "Network", 0, IDM_TOGGLE_NETWORK};
const Listener kListeners[] = {kLocal, kModem, kNetwork};

const DWORD kUnwritten = 0xA5A5A5A5;

DWORD StoredFlag(const Listener& listener) {
  DWORD flag = kUnwritten;
  EXPECT_EQ(BlGetCommStatus(listener.type, &flag), BL_OK) << listener.name;
  return flag;
}

std::vector<ManagerMessage> OneToggle(const Listener& listener) {
  return {{WM_COMMAND, listener.toggleCommand, 0}};
}

using CommArguments = CleanSettings;

TEST_F(CommArguments, AreCheckedBeforeAnythingElse) {
  ScriptedManager manager;
  const std::pair<DWORD, DWORD> sets[] = {{5, 2}, {0, 2}, {1, 0xFFFFFFFF}, {2, 0x80000001}};
  for (const auto& set : sets) {
    EXPECT_EQ(BlSetCommStatus(set.first, set.second), BL_ERR_BAD_CONN_STATE)
        << set.first << ", " << set.second;
  }
  for (DWORD type : {3u, 0xFFFFFFFFu}) {
    for (DWORD state : {0u, 1u}) {
      EXPECT_EQ(BlSetCommStatus(type, state), BL_ERR_BAD_CONN_TYPE) << type << ", " << state;
    }
    DWORD flag = kUnwritten;
    EXPECT_EQ(BlGetCommStatus(type, &flag), BL_ERR_BAD_CONN_TYPE) << type;
    EXPECT_EQ(flag, kUnwritten);
    EXPECT_EQ(BlGetCommStatus(type, nullptr), BL_ERR_BAD_CONN_TYPE) << type;
  }
  for (const Listener& listener : kListeners) {
    EXPECT_EQ(BlGetCommStatus(listener.type, nullptr), BL_ERR_NULL_ARG) << listener;
  }
  EXPECT_TRUE(manager.Received().empty());
  EXPECT_FALSE(test_registry::KeyExists(kSettingsBaseKey));
}

class EachListener : public CleanSettings, public testing::WithParamInterface<Listener> {};

INSTANTIATE_TEST_SUITE_P(Types, EachListener, testing::ValuesIn(kListeners),
                         [](const testing::TestParamInfo<Listener>& param) {
                           return std::string(param.param.name);
                         });

// With nothing stored the default stands for the flag, whether or not the manager runs, and the
// manager is not asked.
TEST_P(EachListener, ReportsTheDefaultWithNothingStored) {
  const Listener& listener = GetParam();
  EXPECT_EQ(StoredFlag(listener), listener.defaultState);
  ScriptedManager manager;
  EXPECT_EQ(StoredFlag(listener), listener.defaultState);
  EXPECT_TRUE(manager.Received().empty());
}

// A read that fails for any reason gives the default too.
TEST_P(EachListener, ReportsTheDefaultWhenTheFlagCannotBeRead) {
  const Listener& listener = GetParam();
  const std::pair<DWORD, std::string> unreadable[] = {
      {REG_BINARY, test_registry::Raw("\x07\x00\x00\x00")},
      {REG_BINARY, test_registry::Raw("\x07\x00\x00\x00\x00")},
      {REG_SZ, std::string("0000000000000007", 17)},
  };
  for (const auto& value : unreadable) {
    test_registry::PutValue(kManagerKey, listener.valueName, value.first, value.second);
    EXPECT_EQ(StoredFlag(listener), listener.defaultState) << value.second.size() << " bytes";
    EXPECT_EQ(ManagerLink().ReadListenerSetting(listener.valueName, 9), 9u);
  }
}

TEST_P(EachListener, ReportsTheStoredFlagAsItsFullNumber) {
  const Listener& listener = GetParam();
  for (DWORD stored : {0u, 1u, 7u, 0x100u, 0xFFFFFFFFu}) {
    test_registry::PutNumber(kManagerKey, listener.valueName, stored);
    EXPECT_EQ(StoredFlag(listener), stored);
  }
  test_registry::PutText(kManagerKey, listener.valueName, "1");
  EXPECT_EQ(StoredFlag(listener), 1u) << "a number stored as text";
}

// Both states, while the manager does not run: the flag is written, then read back.
TEST_P(EachListener, WritesTheFlagWithoutManager) {
  const Listener& listener = GetParam();
  for (DWORD wanted : {1u - listener.defaultState, listener.defaultState}) {
    EXPECT_EQ(BlSetCommStatus(listener.type, wanted), BL_OK) << wanted;
    std::optional<StoredValue> stored = test_registry::GetValue(kManagerKey, listener.valueName);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored->data, test_registry::NumberBytes(wanted));
    EXPECT_EQ(StoredFlag(listener), wanted);
  }
}

// While the manager runs, the library sends the toggle command once and writes nothing; the
// manager's own store before its window procedure returns is what confirms the change.
TEST_P(EachListener, TogglesThroughTheRunningManager) {
  const Listener& listener = GetParam();
  DWORD wanted = 1u - listener.defaultState;
  ScriptedManager manager;
  manager.OnCommand([&](WPARAM command) {
    if (command == listener.toggleCommand) {
      test_registry::PutNumber(kManagerKey, listener.valueName, wanted);
    }
  });

  EXPECT_EQ(BlSetCommStatus(listener.type, wanted), BL_OK);
  EXPECT_EQ(manager.Received(), OneToggle(listener));
  EXPECT_EQ(StoredFlag(listener), wanted);
}

TEST_P(EachListener, IsNotConfirmedWhenTheManagerStoresNothing) {
  const Listener& listener = GetParam();
  DWORD wanted = 1u - listener.defaultState;
  ScriptedManager manager;

  EXPECT_EQ(BlSetCommStatus(listener.type, wanted), BL_ERR_NOT_CONFIRMED);
  EXPECT_EQ(manager.Received(), OneToggle(listener));
  EXPECT_FALSE(test_registry::KeyExists(kManagerKey)) << "the library wrote nothing";
}

TEST_P(EachListener, DoesNothingWhenTheFlagAlreadyHoldsTheState) {
  const Listener& listener = GetParam();
  ScriptedManager manager;
  EXPECT_EQ(BlSetCommStatus(listener.type, listener.defaultState), BL_OK) << "the default";
  test_registry::PutNumber(kManagerKey, listener.valueName, 1u - listener.defaultState);
  EXPECT_EQ(BlSetCommStatus(listener.type, 1u - listener.defaultState), BL_OK) << "stored";
  EXPECT_TRUE(manager.Received().empty());
  EXPECT_EQ(test_registry::GetValue(kManagerKey, listener.valueName)->data,
            test_registry::NumberBytes(1u - listener.defaultState));
}

using ListenerSettings = CleanSettings;

// A stored flag other than 0 and 1 is neither state: the call goes on to change it.
TEST_F(ListenerSettings, NetworkOf7IsNotOn) {
  test_registry::PutNumber(kManagerKey, "Network", 7);
  {
    ScriptedManager manager;
    EXPECT_EQ(BlSetCommStatus(CONN_NETWORK, 1), BL_ERR_NOT_CONFIRMED);
    EXPECT_EQ(manager.Received(), OneToggle(kNetwork));
    EXPECT_EQ(StoredFlag(kNetwork), 7u);
  }
  EXPECT_EQ(BlSetCommStatus(CONN_NETWORK, 1), BL_OK);
  EXPECT_EQ(test_registry::GetValue(kManagerKey, "Network")->data, test_registry::NumberBytes(1));
}

// A wrong-typed "Local" reads as the default 1, so it already holds "on".
TEST_F(ListenerSettings, WrongTypedLocalCountsAsOn) {
  test_registry::PutValue(kManagerKey, "Local", REG_BINARY, test_registry::Raw("\x00"));
  EXPECT_EQ(StoredFlag(kLocal), 1u);
  ScriptedManager manager;
  EXPECT_EQ(BlSetCommStatus(CONN_LOCAL, 1), BL_OK);
  EXPECT_TRUE(manager.Received().empty());
  manager.Close();
  EXPECT_EQ(BlSetCommStatus(CONN_LOCAL, 1), BL_OK);
  std::optional<StoredValue> stored = test_registry::GetValue(kManagerKey, "Local");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(stored->data, std::string(1, '\0'));
}

TEST_F(ListenerSettings, NoSettingsAndNoManager) {
  EXPECT_EQ(BlSetCommStatus(CONN_NETWORK, 0), BL_OK);
  EXPECT_FALSE(test_registry::KeyExists(kSettingsBaseKey)) << "nothing created";

  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_OK);
  std::optional<StoredValue> stored = test_registry::GetValue(kManagerKey, "Modem");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(stored->data, test_registry::NumberBytes(1));
}

// The write refuses a value of another type, and the text stays in place.
TEST_F(ListenerSettings, ModemStoredAsTextCannotBeWritten) {
  test_registry::PutText(kManagerKey, "Modem", "0");
  EXPECT_EQ(BlSetCommStatus(CONN_MODEM, 1), BL_ERR_SETTING_WRITE);
  std::optional<StoredValue> stored = test_registry::GetValue(kManagerKey, "Modem");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(stored->data, std::string("0", 2));
}

// The write's result is the store's own code, unchanged.
TEST_F(ListenerSettings, WriteListenerSettingPassesTheStoreCodeOn) {
  ManagerLink link;
  EXPECT_EQ(link.WriteListenerSetting("Modem", 1), 0);
  test_registry::PutText(kManagerKey, "Modem", "0");
  EXPECT_EQ(link.WriteListenerSetting("Modem", 1), -3);
}

}  // namespace
