// The fault sweep over the exports and the settings store: every export, from a few starting
// states of the settings, with and without a running manager, each fallible call failed in turn
// as the sweep does (sweep.h). A run ends as allowed when its result is one its export may give
// and, where the failure is a registry call, a process creation or the ManagerLink allocation at
// load, when the result, the value stored, the settings afterwards and the launches are what the
// model of the rules gives for the same failure (settings_model.h). A failed global-memory call
// reaches only the start-up's text buffers; its run ends as allowed when the manager was started
// exactly as without the failure, or was not started at all and the result says so.
#include "blapi.h"

#include "api/library_state.h"
#include "host/fault_sweep/settings_model.h"
#include "host/fault_sweep/sweep.h"
#include "process_control.h"
#include "registry_control.h"
#include "settings/settings_store.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fault_sweep {
namespace {

const std::string kListenerKey = kBasePath + manager_settings::kListenerSection;
const std::string kCoreKey = kBasePath + manager_settings::kCoreSection;
const char kManagerPath[] = "C:\\Brimlet\\manager.exe";
const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(0x10000);
constexpr DWORD kUntouched = 0xCCCCCCCC;

std::string Terminated(const std::string& text) { return text + '\0'; }

std::string Dword(DWORD number) {
  return std::string{static_cast<char>(number), static_cast<char>(number >> 8),
                     static_cast<char>(number >> 16), static_cast<char>(number >> 24)};
}

struct StartingState {
  const char* name;
  ModelRegistry settings;
  std::vector<Injection> background;  // failing from the start of the operation on
};

// The kinds of call the starting state's background failures make fail from the first on.
std::vector<FaultPoint> AlwaysFailing(const StartingState& state) {
  std::vector<FaultPoint> kinds;
  for (const Injection& background : state.background) {
    if (background.nth == 1 && background.persistent) {
      kinds.push_back(background.call);
    }
  }
  return kinds;
}

std::vector<StartingState> StartingStates() {
  std::vector<StartingState> states(4);
  states[0].name = "NoSettings";

  states[1].name = "SettingsPresent";
  states[1].settings.PutValue(kListenerKey, "Local", REG_DWORD, Dword(0));
  states[1].settings.PutValue(kListenerKey, "Modem", REG_DWORD, Dword(1));
  states[1].settings.PutValue(kListenerKey, "Network", REG_DWORD, Dword(0));
  states[1].settings.PutValue(kCoreKey, manager_settings::kPathValue, REG_SZ,
                              Terminated(kManagerPath));

  // Values the reads do not take as they are: a binary value too long for the number slot, a
  // number stored as text, one as text too long for the first query, a path of the wrong type.
  states[2].name = "WrongTypedValues";
  states[2].settings.PutValue(kListenerKey, "Local", REG_BINARY, std::string(8, '\0'));
  states[2].settings.PutValue(kListenerKey, "Modem", REG_SZ, Terminated("0"));
  states[2].settings.PutValue(kListenerKey, "Network", REG_SZ, Terminated("  000001"));
  states[2].settings.PutValue(kCoreKey, manager_settings::kPathValue, REG_DWORD, Dword(1));

  // The base key exists, and the registry refuses every value written: the failed writes then
  // delete the keys they created, which makes the deletions fallible calls of the clean run.
  states[3].name = "WritesRefused";
  states[3].settings.CreateKey(kSettingsBaseKey);
  states[3].background.push_back({FaultPoint::RegSetValueExA, 1, true, ERROR_ACCESS_DENIED});
  return states;
}

// The manager the model describes: it acknowledges the status query and the quit, closes its
// window on the quit, answers the sync status with 1 and the refresh with 42, and switches a
// listener by storing ToggledFlag.
LRESULT ManagerProcedure(HWND self, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_COMMAND) {
    const WPARAM commands[] = {IDM_TOGGLE_LOCAL, IDM_TOGGLE_MODEM, IDM_TOGGLE_NETWORK};
    for (DWORD type = 0; type < 3; ++type) {
      if (wParam != commands[type]) {
        continue;
      }
      auto stored = platform_test::GetRegistryValue(kListenerKey, ListenerName(type));
      std::optional<ModelValue> before;
      if (stored) {
        before = ModelValue{stored->type, stored->data};
      }
      ModelValue toggled = ToggledFlag(before, ListenerDefault(type));
      platform_test::PutRegistryValue(kListenerKey, ListenerName(type), toggled.type, toggled.data);
    }
    return 0;
  }
  if (message != MANAGER_API_MESSAGE) {
    return 0;
  }
  switch (wParam) {
    case CMD_STATUS:
      return static_cast<LRESULT>(MANAGER_ACK);
    case CMD_QUIT:
      platform_test::DestroyTopLevelWindow(self);
      return static_cast<LRESULT>(MANAGER_ACK);
    case CMD_SYNC_STATUS:
      return 1;
    case CMD_REFRESH_CONDUITS:
      return 42;
    default:
      return 0;
  }
}

struct ExportCase {
  std::string name;
  std::function<DWORD(DWORD* out)> call;
  bool hasOutput;
  std::set<DWORD> allowed;  // the codes its Part allows; empty: any value
  std::function<DWORD(ModelLibrary& library, bool running, DWORD* out)> model;
  DWORD flags = 0;  // the launch flags, for a start
};

DWORD NotRunningOr(bool running, DWORD result) { return running ? result : BL_ERR_NOT_RUNNING; }

std::vector<ExportCase> Exports() {
  const std::set<DWORD> notify = {BL_OK, BL_ERR_NOT_RUNNING};
  const std::set<DWORD> setComm = {BL_OK, BL_ERR_BAD_CONN_STATE, BL_ERR_BAD_CONN_TYPE,
                                   BL_ERR_SETTING_WRITE, BL_ERR_NOT_CONFIRMED};
  const std::set<DWORD> setApp = {BL_OK, BL_ERR_BAD_APP_ACTION, BL_ERR_STOP_FAILED, BL_ERR_NO_PATH,
                                  BL_ERR_LAUNCH_FAILED};
  std::vector<ExportCase> exports = {
      {"BlGetApiVersion",
       [](DWORD* out) { return BlGetApiVersion(out); },
       true,
       {BL_OK, BL_ERR_NULL_ARG},
       [](ModelLibrary&, bool, DWORD* out) {
         *out = BL_API_VERSION;
         return BL_OK;
       }},
      {"BlGetSyncStatus",
       [](DWORD* out) { return BlGetSyncStatus(out); },
       true,
       {BL_OK, BL_ERR_NULL_ARG, BL_ERR_NOT_RUNNING},
       [](ModelLibrary&, bool running, DWORD* out) {
         if (running) {
           *out = 1;
         }
         return NotRunningOr(running, BL_OK);
       }},
      {"BlCheckApiStatus",
       [](DWORD*) { return BlCheckApiStatus(); },
       false,
       {BL_OK, BL_ERR_NOT_RUNNING, BL_ERR_NOT_CONFIRMED},
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, BL_OK); }},
      {"BlDisplayCustomDlg", [](DWORD*) { return BlDisplayCustomDlg(); }, false, notify,
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, BL_OK); }},
      {"BlDisplaySetupDlg", [](DWORD*) { return BlDisplaySetupDlg(); }, false, notify,
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, BL_OK); }},
      {"BlDisplayLog", [](DWORD*) { return BlDisplayLog(5); }, false, notify,
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, BL_OK); }},
      {"BlResetComm", [](DWORD*) { return BlResetComm(); }, false, notify,
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, BL_OK); }},
      {"BlRefreshConduitInfo",
       [](DWORD*) { return BlRefreshConduitInfo(); },
       false,
       {},
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, 42); }},
      {"BlDisplayFileLink", [](DWORD*) { return BlDisplayFileLink(9); }, false, notify,
       [](ModelLibrary&, bool running, DWORD*) { return NotRunningOr(running, BL_OK); }},
  };
  for (DWORD type = 0; type < 3; ++type) {
    exports.push_back({std::string("BlGetCommStatus") + ListenerName(type),
                       [type](DWORD* out) { return BlGetCommStatus(type, out); },
                       true,
                       {BL_OK, BL_ERR_NULL_ARG, BL_ERR_BAD_CONN_TYPE},
                       [type](ModelLibrary& library, bool, DWORD* out) {
                         return library.GetCommStatus(type, out);
                       }});
    for (DWORD state = 0; state < 2; ++state) {
      exports.push_back(
          {std::string("BlSetCommStatus") + ListenerName(type) + (state != 0 ? "On" : "Off"),
           [type, state](DWORD*) { return BlSetCommStatus(type, state); }, false, setComm,
           [type, state](ModelLibrary& library, bool, DWORD*) {
             return library.SetCommStatus(type, state);
           }});
    }
  }
  struct AppCall {
    const char* name;
    DWORD action;
    DWORD flags;
  };
  const AppCall appCalls[] = {{"Stop", APP_STOP, 0},
                              {"StartWithSwitches", APP_START, 0x113},
                              {"StartWithoutSwitches", APP_START, 0},
                              {"Restart", APP_RESTART, 0x10311}};
  for (const AppCall& app : appCalls) {
    DWORD action = app.action;
    DWORD flags = app.flags;
    exports.push_back({std::string("BlSetAppStatus") + app.name,
                       [action, flags](DWORD*) { return BlSetAppStatus(action, flags); }, false,
                       setApp,
                       [action, flags](ModelLibrary& library, bool, DWORD*) {
                         return library.SetAppStatus(action, flags);
                       },
                       flags});
  }
  return exports;
}

std::string Shown(const std::vector<std::string>& lines) {
  std::string shown;
  for (const std::string& line : lines) {
    shown += "\n      " + line;
  }
  return shown;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string CompareLaunches(const std::vector<ModelLaunch>& expected) {
  std::vector<platform_test::ProcessLaunch> actual = platform_test::Launches();
  bool same = actual.size() == expected.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) {
    same = actual[i].applicationName == expected[i].path &&
           actual[i].commandLine == expected[i].commandLine &&
           actual[i].succeeded == expected[i].succeeded;
  }
  if (same) {
    return "";
  }
  std::string problem = "launches differ: made";
  for (const auto& launch : actual) {
    problem += " [" + launch.applicationName + "|" + launch.commandLine +
               (launch.succeeded ? "|started]" : "|refused]");
  }
  problem += ", expected";
  for (const auto& launch : expected) {
    problem += " [" + launch.path + "|" + launch.commandLine +
               (launch.succeeded ? "|started]" : "|refused]");
  }
  return problem;
}

// A failed global-memory call in the start-up: the manager is started exactly as without the
// failure, or it is not started at all and the result says why. No attempt is ever made with a
// command line short of the switches asked for; the path may have been lost with its block.
std::string JudgeMemoryFailure(DWORD result, DWORD cleanResult,
                               const std::vector<ModelLaunch>& cleanLaunches, DWORD flags) {
  if (result == cleanResult) {
    std::string launches = CompareLaunches(cleanLaunches);
    if (launches.empty() || result == BL_OK) {
      return launches;
    }
  }
  if (result != BL_ERR_NO_PATH && result != BL_ERR_LAUNCH_FAILED) {
    return "result " + Hex(result) + ", expected " + Hex(cleanResult) + " or a failure to start";
  }
  std::string problems;
  for (const auto& launch : platform_test::Launches()) {
    if (launch.succeeded) {
      Note(problems, "the manager was started although " + Hex(result) + " was returned");
    }
    if (launch.commandLine != SwitchesFor(flags)) {
      Note(problems, "an attempt with the command line '" + launch.commandLine + "'");
    }
    bool knownPath = !cleanLaunches.empty() && launch.applicationName == cleanLaunches[0].path;
    if (!knownPath && !launch.applicationName.empty()) {
      Note(problems, "an attempt with the path '" + launch.applicationName + "'");
    }
  }
  return problems;
}

// Settings a run without a manager leaves: no key that was there is gone, and no value that is
// still there has another type. (With a manager, the manager writes its own flags.) A query made
// to answer "not found" for a value that is there tells the write that the value is missing, as
// if another writer had deleted it just before; the write then stores its REG_DWORD, as it must
// for a missing value, and the type rule does not apply.
std::string JudgeRegistryRules(const ModelRegistry& before, const Injection* injection) {
  bool toldMissing = injection != nullptr && injection->call == FaultPoint::RegQueryValueExA &&
                     injection->error == ERROR_FILE_NOT_FOUND;
  std::string problems;
  for (const std::string& line : before.Contents()) {
    std::size_t colon = line.find(" : ");
    if (colon == std::string::npos) {
      if (!platform_test::RegistryKeyExists(line)) {
        Note(problems, "the key " + line + " that existed before was deleted");
      }
      continue;
    }
    std::size_t equals = line.find(" = ", colon);
    std::string key = line.substr(0, colon);
    std::string name = line.substr(colon + 3, equals - colon - 3);
    DWORD type = static_cast<DWORD>(std::stoul(line.substr(equals + 3)));
    auto after = platform_test::GetRegistryValue(key, name);
    if (after && after->type != type && !toldMissing) {
      Note(problems, "the value " + key + " : " + name + " changed its type");
    }
  }
  return problems;
}

std::string JudgeRegistry(const ModelRegistry& expected) {
  std::vector<std::string> actual = platform_test::RegistryContents();
  std::vector<std::string> wanted = expected.Contents();
  if (actual == wanted) {
    return "";
  }
  return "settings afterwards:" + Shown(actual) + "\n    expected:" + Shown(wanted);
}

SweepCase ExportSweepCase(const StartingState& state, bool running, const ExportCase& e) {
  std::string name =
      std::string(state.name) + (running ? "/ManagerRunning/" : "/NoManager/") + e.name;
  return {name,
          [state, running, e](FaultWindow& window, const Injection* injection) {
            state.settings.Install();
            if (running) {
              platform_test::CreateTopLevelWindow(MANAGER_WINDOW_CLASS, ManagerProcedure);
            }
            platform_test::SucceedLaunchesWithWindow(MANAGER_WINDOW_CLASS, 0, ManagerProcedure);
            DWORD out = kUntouched;

            window.Open();
            for (const Injection& background : state.background) {
              Arm(background);
            }
            DllMain(kModule, DLL_PROCESS_ATTACH, nullptr);
            DWORD result = e.call(&out);
            DllMain(kModule, DLL_PROCESS_DETACH, nullptr);
            window.Close();

            std::string problems;
            if (!e.allowed.empty() && e.allowed.count(result) == 0) {
              Note(problems, "result " + Hex(result) + " is not one of the export's");
            }
            if (!running) {
              Note(problems, JudgeRegistryRules(state.settings, injection));
            }
            bool memoryFailure = injection != nullptr && IsMemoryCall(injection->call);
            ModelRegistry registry = state.settings;
            ModelFaults faults;
            if (injection != nullptr && !memoryFailure) {
              faults.Plan(*injection);
            }
            for (const Injection& background : state.background) {
              faults.Plan(background);
            }
            ModelLibrary library(registry, faults, running);
            DWORD expectedOut = kUntouched;
            DWORD expected = e.model(library, running, &expectedOut);
            if (memoryFailure) {
              Note(problems, JudgeMemoryFailure(result, expected, library.Launches(), e.flags));
              Note(problems, JudgeRegistry(state.settings));
              return problems;
            }
            if (result != expected) {
              Note(problems, "result " + Hex(result) + ", expected " + Hex(expected));
            }
            if (e.hasOutput && out != expectedOut) {
              Note(problems, "stored " + Hex(out) + ", expected " + Hex(expectedOut));
            }
            Note(problems, JudgeRegistry(registry));
            Note(problems, CompareLaunches(library.Launches()));
            return problems;
          },
          AlwaysFailing(state)};
}

TEST(FaultSweep, Exports) {
  CountedLinkAllocation linkAllocation;
  ASSERT_EQ(LibraryAttachCount(), 0);
  std::vector<SweepCase> cases;
  for (const StartingState& state : StartingStates()) {
    for (bool running : {false, true}) {
      for (const ExportCase& e : Exports()) {
        cases.push_back(ExportSweepCase(state, running, e));
      }
    }
  }
  SweepTotals totals = RunSweep(cases);
  PrintTotals("exports", totals);
  EXPECT_EQ(LibraryAttachCount(), 0);
  EXPECT_GT(totals.points, 0u);
}

// ---- the settings store's own operations ----

struct StoreCase {
  std::string name;
  // The library's call and the model's; `out` receives the number or the text read.
  std::function<int(std::string* out)> call;
  std::function<int(ModelStore& store, std::string* out)> model;
};

std::vector<StoreCase> StoreCases() {
  std::vector<StoreCase> cases;
  for (DWORD type = 0; type < 3; ++type) {
    const char* value = ListenerName(type);
    cases.push_back({std::string("ReadNumber") + value,
                     [value](std::string* out) {
                       DWORD number = kUntouched;
                       int result = ReadSettingNumber("Brimlet Manager", value, &number, 3);
                       *out = std::to_string(number);
                       return result;
                     },
                     [value](ModelStore& store, std::string* out) {
                       DWORD number = kUntouched;
                       int result = store.ReadNumber("Brimlet Manager", value, &number, 3);
                       *out = std::to_string(number);
                       return result;
                     }});
  }
  for (int size : {512, 8}) {
    cases.push_back({"ReadPathInto" + std::to_string(size),
                     [size](std::string* out) {
                       std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
                       int count = size;
                       int result =
                           ReadSettingString("Core", "BrimletPath", buffer.data(), &count, "");
                       if (result == 0) {
                         *out = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
                       }
                       return result;
                     },
                     [size](ModelStore& store, std::string* out) {
                       return store.ReadString("Core", "BrimletPath", size, "", out);
                     }});
  }
  // A section two keys deep: a failed write deletes the section's key and keeps the one above.
  cases.push_back({"WriteDeepSection",
                   [](std::string*) { return WriteSettingNumber("Sweep\\Deep", "Value", 7); },
                   [](ModelStore& store, std::string*) {
                     return store.WriteNumber("Sweep\\Deep", "Value", 7);
                   }});
  cases.push_back({"WriteModem",
                   [](std::string*) { return WriteSettingNumber("Brimlet Manager", "Modem", 1); },
                   [](ModelStore& store, std::string*) {
                     return store.WriteNumber("Brimlet Manager", "Modem", 1);
                   }});
  return cases;
}

SweepCase StoreSweepCase(const StartingState& state, const StoreCase& c) {
  return {std::string(state.name) + "/" + c.name,
          [state, c](FaultWindow& window, const Injection* injection) {
            state.settings.Install();
            std::string out;
            window.Open();
            for (const Injection& background : state.background) {
              Arm(background);
            }
            int result = c.call(&out);
            window.Close();

            ModelRegistry registry = state.settings;
            ModelFaults faults;
            if (injection != nullptr) {
              faults.Plan(*injection);
            }
            for (const Injection& background : state.background) {
              faults.Plan(background);
            }
            ModelStore store(registry, faults);
            std::string expectedOut;
            int expected = c.model(store, &expectedOut);
            std::string problems = JudgeRegistryRules(state.settings, injection);
            if (result != expected) {
              Note(problems,
                   "result " + std::to_string(result) + ", expected " + std::to_string(expected));
            } else if (out != expectedOut) {
              Note(problems, "delivered '" + out + "', expected '" + expectedOut + "'");
            }
            Note(problems, JudgeRegistry(registry));
            return problems;
          },
          AlwaysFailing(state)};
}

TEST(FaultSweep, SettingsStore) {
  std::vector<SweepCase> cases;
  for (const StartingState& state : StartingStates()) {
    for (const StoreCase& c : StoreCases()) {
      cases.push_back(StoreSweepCase(state, c));
    }
  }
  SweepTotals totals = RunSweep(cases);
  PrintTotals("settings store", totals);
  EXPECT_GT(totals.points, 0u);
}

}  // namespace
}  // namespace fault_sweep
