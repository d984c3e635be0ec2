// BLAPI.dll under load: eight threads calling every export at once against the reference manager,
// while it runs and while another thread stops and starts it; and the DLL loaded and freed from
// several threads while others call it through references of their own. Every count and every
// wait is bounded; a call that does not return fails the test instead of hanging it.
#include "blapi.h"

#include "support/blapi_module.h"
#include "support/bounded_threads.h"
#include "support/manager_process_environment.h"
#include "support/quiet_manager_test.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"
#include "support/scripted_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::seconds;

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

constexpr int kThreads = 8;

enum Export {
  kGetApiVersion,
  kGetSyncStatus,
  kCheckApiStatus,
  kDisplayCustomDlg,
  kDisplaySetupDlg,
  kDisplayLog,
  kResetComm,
  kSetCommStatus,
  kGetCommStatus,
  kRefreshConduitInfo,
  kSetAppStatus,
  kDisplayFileLink,
  kExportCount
};

const char* const kExportNames[kExportCount] = {
    "BlGetApiVersion",   "BlGetSyncStatus",      "BlCheckApiStatus", "BlDisplayCustomDlg",
    "BlDisplaySetupDlg", "BlDisplayLog",         "BlResetComm",      "BlSetCommStatus",
    "BlGetCommStatus",   "BlRefreshConduitInfo", "BlSetAppStatus",   "BlDisplayFileLink",
};

// The exports that send the manager one private message each, whatever the state.
constexpr int kMessagesPerRound = 8;

// How often each export returned each result, and the values it delivered that it never should.
struct Tally {
  std::map<DWORD, unsigned> results[kExportCount];
  std::map<DWORD, unsigned> syncValues;  // what BlGetSyncStatus stored when it returned BL_OK
  std::vector<std::string> wrongValues;

  void Add(const Tally& other) {
    for (int e = 0; e < kExportCount; ++e) {
      for (const auto& result : other.results[e]) {
        results[e][result.first] += result.second;
      }
    }
    for (const auto& value : other.syncValues) {
      syncValues[value.first] += value.second;
    }
    wrongValues.insert(wrongValues.end(), other.wrongValues.begin(), other.wrongValues.end());
  }
};

// One export called with the arguments of thread `thread` in round `round`; what it returns and
// delivers goes into `tally`. A delivered value is checked whatever the result: a failed call
// must leave the output as it was.
void CallOne(const BlapiModule& api, Export which, int thread, int round, Tally& tally) {
  DWORD value = 0xA5A5A5A5;
  DWORD result = 0;
  auto expectValueIn = [&](std::initializer_list<DWORD> allowed) {
    for (DWORD ok : allowed) {
      if (value == ok) {
        return;
      }
    }
    std::ostringstream text;
    text << kExportNames[which] << " delivered 0x" << std::hex << value << " with result 0x"
         << result;
    tally.wrongValues.push_back(text.str());
  };
  switch (which) {
    case kGetApiVersion:
      result = api.BlGetApiVersion(&value);
      expectValueIn({BL_API_VERSION});
      break;
    case kGetSyncStatus:
      result = api.BlGetSyncStatus(&value);
      if (result == BL_OK) {
        expectValueIn({0, 1});
        ++tally.syncValues[value];
      } else {
        expectValueIn({0xA5A5A5A5});
      }
      break;
    case kCheckApiStatus:
      result = api.BlCheckApiStatus();
      break;
    case kDisplayCustomDlg:
      result = api.BlDisplayCustomDlg();
      break;
    case kDisplaySetupDlg:
      result = api.BlDisplaySetupDlg();
      break;
    case kDisplayLog:
      result = api.BlDisplayLog(static_cast<DWORD>(thread));
      break;
    case kResetComm:
      result = api.BlResetComm();
      break;
    case kSetCommStatus:
      // Threads collide on each listener, wanting the same state or opposite ones.
      result = api.BlSetCommStatus(static_cast<DWORD>((thread + round) % 3),
                                   static_cast<DWORD>((thread / 3 + round) % 2));
      break;
    case kGetCommStatus:
      result = api.BlGetCommStatus(static_cast<DWORD>(round % 3), &value);
      expectValueIn({0, 1});
      break;
    case kRefreshConduitInfo:
      result = api.BlRefreshConduitInfo();
      break;
    case kSetAppStatus:
      result = api.BlSetAppStatus(APP_START, 0);
      break;
    case kDisplayFileLink:
      result = api.BlDisplayFileLink(static_cast<DWORD>(round));
      break;
    case kExportCount:
      break;
  }
  ++tally.results[which][result];
}

// Every export once, beginning at a different one in each thread and round, so that each export
// meets each other one.
void CallEveryExport(const BlapiModule& api, int thread, int round, Tally& tally) {
  for (int i = 0; i < kExportCount; ++i) {
    CallOne(api, static_cast<Export>((thread + round + i) % kExportCount), thread, round, tally);
  }
}

using AllowedResults = std::vector<std::set<DWORD>>;

// The results each export may give while the manager runs throughout: only two threads switching
// one listener can make a call fail.
AllowedResults WhileTheManagerRuns() {
  AllowedResults allowed(kExportCount, {BL_OK});
  allowed[kSetCommStatus] = {BL_OK, BL_ERR_NOT_CONFIRMED};
  allowed[kRefreshConduitInfo] = {kRefreshReply};
  return allowed;
}

// The results each export may give while the manager comes and goes: every message may find no
// window, or a window that goes away before the send reaches it (a reply of 0).
AllowedResults WhileTheManagerComesAndGoes() {
  AllowedResults allowed(kExportCount, {BL_OK, BL_ERR_NOT_RUNNING});
  allowed[kGetApiVersion] = {BL_OK};
  allowed[kCheckApiStatus] = {BL_OK, BL_ERR_NOT_RUNNING, BL_ERR_NOT_CONFIRMED};
  allowed[kSetCommStatus] = {BL_OK, BL_ERR_NOT_CONFIRMED};
  allowed[kGetCommStatus] = {BL_OK};
  allowed[kRefreshConduitInfo] = {kRefreshReply, 0, BL_ERR_NOT_RUNNING};
  allowed[kSetAppStatus] = {BL_OK, BL_ERR_LAUNCH_FAILED};
  return allowed;
}

std::string Describe(const std::map<DWORD, unsigned>& results) {
  std::ostringstream text;
  for (const auto& result : results) {
    text << " 0x" << std::hex << result.first << std::dec << " x" << result.second;
  }
  return text.str();
}

void ExpectOnlyAllowedResults(const Tally& tally, const AllowedResults& allowed) {
  for (int e = 0; e < kExportCount; ++e) {
    for (const auto& result : tally.results[e]) {
      EXPECT_EQ(allowed[e].count(result.first), 1u)
          << kExportNames[e] << " returned 0x" << std::hex << result.first << std::dec << " "
          << result.second << " time(s)";
    }
    // For the record: how the calls came out.
    testing::Test::RecordProperty(kExportNames[e], Describe(tally.results[e]));
  }
  EXPECT_TRUE(tally.wrongValues.empty()) << tally.wrongValues.size() << " wrong value(s), first "
                                         << (tally.wrongValues.empty() ? "" : tally.wrongValues[0]);
}

// Each listener value is missing or a REG_DWORD of 0 or 1: whoever stored it, and however the
// calls interleaved, nothing else was written.
void ExpectListenerValuesSound() {
  for (const manager_settings::ListenerRow& listener : manager_settings::kListenerRows) {
    const char* name = listener.valueName;
    const std::string key = test_registry::SectionKey(manager_settings::kListenerSection);
    std::optional<test_registry::StoredValue> stored = test_registry::GetValue(key, name);
    if (!stored) {
      continue;
    }
    DWORD flag = 0xFFFFFFFF;
    EXPECT_TRUE(test_registry::ReadNumber(key, name, &flag))
        << name << " has type " << stored->type;
    EXPECT_TRUE(flag == 0 || flag == 1) << name << " is " << flag;
  }
}

// Ends the process of every manager window by its id, and reports how many there were.
size_t EndEveryManagerWindowProcess() {
  std::vector<DWORD> ids = ManagerWindowProcesses();
  for (DWORD id : ids) {
    EXPECT_TRUE(EndProcess(id)) << "process " << id;
  }
  EXPECT_TRUE(ManagerWindowProcesses().empty());
  return ids.size();
}

class ExportsUnderLoad : public QuietManagerTest {
 protected:
  ExportsUnderLoad() : QuietManagerTest("exports-under-load") {}
};

TEST_F(ExportsUnderLoad, EightThreadsCallEveryExportWhileTheManagerRuns) {
  constexpr int kRounds = 25;
  ASSERT_EQ(api_.BlSetAppStatus(APP_START, 0), BL_OK);
  std::vector<Tally> tallies(kThreads);
  std::vector<std::function<void()>> tasks;
  for (int t = 0; t < kThreads; ++t) {
    tasks.push_back([this, t, &tallies] {
      for (int round = 0; round < kRounds; ++round) {
        CallEveryExport(api_, t, round, tallies[t]);
      }
    });
  }
  RunToTheEnd(tasks, seconds(120));

  Tally all;
  for (const Tally& tally : tallies) {
    all.Add(tally);
  }
  ExpectOnlyAllowedResults(all, WhileTheManagerRuns());
  EXPECT_EQ(all.syncValues.count(0), 0u) << "a sync status of 0 from a manager that replies 5";
  // Every message reached the one manager once; no start launched a second one.
  EXPECT_EQ(LogLines("message"), static_cast<size_t>(kMessagesPerRound * kThreads * kRounds));
  EXPECT_EQ(LogLines("start"), 1u);
  EXPECT_EQ(EndEveryManagerWindowProcess(), 1u);
  ExpectListenerValuesSound();
}

TEST_F(ExportsUnderLoad, EightThreadsCallEveryExportWhileAnotherStopsAndStartsTheManager) {
  // The eight threads' starts launch managers of their own as soon as no window is left, so every
  // stop and restart sees a new manager's window appear and waits out its 6 s: one of each keeps
  // those waits few.
  const DWORD kCycle[] = {APP_STOP, APP_START, APP_RESTART, APP_START};
  constexpr int kMaxRounds = 2000;
  ASSERT_EQ(api_.BlSetAppStatus(APP_START, 0), BL_OK);
  std::atomic<bool> cycling{true};
  std::map<DWORD, std::map<DWORD, unsigned>> controlResults;  // action -> result -> count
  std::vector<Tally> tallies(kThreads);
  std::vector<std::function<void()>> tasks;
  tasks.push_back([&] {
    for (DWORD action : kCycle) {
      ++controlResults[action][api_.BlSetAppStatus(action, 0)];
    }
    cycling = false;
  });
  for (int t = 0; t < kThreads; ++t) {
    tasks.push_back([this, t, &tallies, &cycling] {
      for (int round = 0; round < kMaxRounds && cycling; ++round) {
        CallEveryExport(api_, t, round, tallies[t]);
      }
    });
  }
  RunToTheEnd(tasks, seconds(180));

  Tally all;
  for (const Tally& tally : tallies) {
    all.Add(tally);
  }
  ExpectOnlyAllowedResults(all, WhileTheManagerComesAndGoes());
  const std::map<DWORD, std::set<DWORD>> allowedControl = {
      {APP_STOP, {BL_OK, BL_ERR_STOP_FAILED}},
      {APP_START, {BL_OK, BL_ERR_LAUNCH_FAILED}},
      {APP_RESTART, {BL_OK, BL_ERR_STOP_FAILED, BL_ERR_LAUNCH_FAILED}},
  };
  for (const auto& action : controlResults) {
    for (const auto& result : action.second) {
      EXPECT_EQ(allowedControl.at(action.first).count(result.first), 1u)
          << "BlSetAppStatus(" << action.first << ") returned 0x" << std::hex << result.first;
    }
    RecordProperty("BlSetAppStatus_" + std::to_string(action.first), Describe(action.second));
  }
  RecordProperty("managers_started", static_cast<int>(LogLines("start")));
  RecordProperty("managers_left", static_cast<int>(EndEveryManagerWindowProcess()));
  EndManagerProcesses();  // any that never made its window
  ExpectListenerValuesSound();
}

// The DLL loaded and freed from several threads at once, so that it is unloaded and loaded again
// whenever no thread holds it, while other threads call it through references of their own.
class LoadTraffic : public testing::Test {
 protected:
  void SetUp() override {
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
    ASSERT_EQ(GetModuleHandleA("BLAPI.dll"), nullptr) << "loaded before the test";
    manager_.SetReply(CMD_STATUS, static_cast<LRESULT>(MANAGER_ACK));
    manager_.SetReply(CMD_SYNC_STATUS, 3);
    manager_.SetReply(CMD_REFRESH_CONDUITS, 0x77);
  }
  void TearDown() override { EXPECT_TRUE(test_registry::DeleteSettings()); }

  ScriptedManager manager_;
};

// The answers of the calls the callers make, which change nothing lasting.
struct Answers {
  DWORD results[7] = {};
  DWORD values[3] = {};

  bool operator==(const Answers& other) const {
    return std::equal(std::begin(results), std::end(results), std::begin(other.results)) &&
           std::equal(std::begin(values), std::end(values), std::begin(other.values));
  }
};

// Four of these calls send one message each.
constexpr unsigned kSendsPerAnswers = 4;

Answers Ask(const BlapiModule& api) {
  Answers answers;
  answers.results[0] = api.BlGetApiVersion(&answers.values[0]);
  answers.results[1] = api.BlGetSyncStatus(&answers.values[1]);
  answers.results[2] = api.BlCheckApiStatus();
  answers.results[3] = api.BlGetCommStatus(CONN_LOCAL, &answers.values[2]);
  answers.results[4] = api.BlRefreshConduitInfo();
  answers.results[5] = api.BlDisplayLog(9);
  answers.results[6] = api.BlSetAppStatus(3, 0);
  return answers;
}

// A pause with nothing held after each free, so that now and then no thread holds the DLL and
// the next load finds it unloaded: the loader then runs its entry point again.
void LetGo() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

TEST_F(LoadTraffic, LoadsAndFreesFromManyThreadsBesideCallers) {
  constexpr int kLoaders = 4;
  constexpr int kLoads = 150;
  constexpr int kCallers = 4;
  constexpr int kHolds = 20;
  constexpr int kAsksPerHold = 5;
  Answers expected;
  {
    BlapiModule api;
    ASSERT_TRUE(api.Loaded()) << "error " << api.LoadError();
    expected = Ask(api);
  }
  EXPECT_EQ(expected.results[0], BL_OK);
  EXPECT_EQ(expected.values[0], BL_API_VERSION);
  EXPECT_EQ(expected.values[1], 1u);
  EXPECT_EQ(expected.results[2], BL_OK);
  EXPECT_EQ(expected.values[2], 1u);
  EXPECT_EQ(expected.results[4], 0x77u);
  EXPECT_EQ(expected.results[5], BL_OK);
  EXPECT_EQ(expected.results[6], BL_ERR_BAD_APP_ACTION);
  ASSERT_EQ(GetModuleHandleA("BLAPI.dll"), nullptr);

  std::atomic<int> failedLoads{0};
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> freshLoads{0};  // loads that found the DLL unloaded
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < kLoaders; ++i) {
    tasks.push_back([&] {
      for (int load = 0; load < kLoads; ++load) {
        freshLoads += GetModuleHandleA("BLAPI.dll") == nullptr ? 1 : 0;
        {
          BlapiModule api;
          DWORD version = 0;
          failedLoads += !api.Loaded() ? 1 : 0;
          wrongAnswers +=
              api.Loaded() && (api.BlGetApiVersion(&version) != BL_OK || version != BL_API_VERSION);
        }
        LetGo();
      }
    });
  }
  for (int i = 0; i < kCallers; ++i) {
    tasks.push_back([&] {
      for (int hold = 0; hold < kHolds; ++hold) {
        {
          BlapiModule api;
          failedLoads += !api.Loaded() ? 1 : 0;
          for (int ask = 0; api.Loaded() && ask < kAsksPerHold; ++ask) {
            wrongAnswers += Ask(api) == expected ? 0 : 1;
          }
        }
        LetGo();
      }
    });
  }
  RunToTheEnd(tasks, seconds(120));

  EXPECT_EQ(failedLoads, 0);
  EXPECT_EQ(wrongAnswers, 0);
  EXPECT_EQ(manager_.Received().size(), kSendsPerAnswers * (1 + kCallers * kHolds * kAsksPerHold));
  RecordProperty("fresh_loads", freshLoads.load());
  EXPECT_EQ(GetModuleHandleA("BLAPI.dll"), nullptr) << "still loaded after its last FreeLibrary";

  {
    BlapiModule again;
    ASSERT_TRUE(again.Loaded()) << "error " << again.LoadError();
    DWORD version = 0;
    EXPECT_EQ(again.BlGetApiVersion(&version), BL_OK);
    EXPECT_EQ(version, BL_API_VERSION);
  }
  EXPECT_EQ(GetModuleHandleA("BLAPI.dll"), nullptr);
}

}  // namespace
