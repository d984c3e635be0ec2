// What each message-based export costs beside the two calls it wraps: the export, called in
// BLAPI.dll (A), against FindWindowA + SendMessageA of the same sub-command and value done here by
// hand (B), alternated call by call against a running reference manager that replies at once,
// opens nothing and keeps no log. A cross-process send costs about 150 us under Wine; whatever
// the library adds should not show beside it.
//
//   bench_message_exports [--warmup PAIRS] [--pairs PAIRS]
//
// First the hand-made call against itself: how close to 1.00 the method itself comes.
#include "support/alternating.h"
#include "support/blapi_dll.h"
#include "support/headline.h"
#include "support/manager_session.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kTarget = 1.02;
constexpr DWORD kPassedValue = 0x1234;  // for the two exports that pass a value on

bool SendByHand(WPARAM command, LPARAM value) {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  if (window == nullptr) {
    return false;
  }
  SendMessageA(window, MANAGER_API_MESSAGE, command, value);
  return true;
}

struct MessageExport {
  const char* name;
  WPARAM command;
  LPARAM value;
  std::function<bool()> call;  // true when the export answered as a running manager makes it
};

// The exports, with the result each gives while the reference manager runs.
bool FindMessageExports(HMODULE dll, std::vector<MessageExport>* exports, std::string* problem) {
  decltype(&BlGetSyncStatus) getSyncStatus;
  decltype(&BlCheckApiStatus) checkApiStatus;
  decltype(&BlDisplayCustomDlg) displayCustomDlg;
  decltype(&BlDisplaySetupDlg) displaySetupDlg;
  decltype(&BlDisplayLog) displayLog;
  decltype(&BlResetComm) resetComm;
  decltype(&BlRefreshConduitInfo) refreshConduitInfo;
  decltype(&BlDisplayFileLink) displayFileLink;
  if (!bench::FindExport(dll, "BlGetSyncStatus", &getSyncStatus, problem) ||
      !bench::FindExport(dll, "BlCheckApiStatus", &checkApiStatus, problem) ||
      !bench::FindExport(dll, "BlDisplayCustomDlg", &displayCustomDlg, problem) ||
      !bench::FindExport(dll, "BlDisplaySetupDlg", &displaySetupDlg, problem) ||
      !bench::FindExport(dll, "BlDisplayLog", &displayLog, problem) ||
      !bench::FindExport(dll, "BlResetComm", &resetComm, problem) ||
      !bench::FindExport(dll, "BlRefreshConduitInfo", &refreshConduitInfo, problem) ||
      !bench::FindExport(dll, "BlDisplayFileLink", &displayFileLink, problem)) {
    return false;
  }
  *exports = {
      {"BlGetSyncStatus", CMD_SYNC_STATUS, 0,
       [=] {
         DWORD status = 2;
         return getSyncStatus(&status) == BL_OK && status <= 1;
       }},
      {"BlCheckApiStatus", CMD_STATUS, 0, [=] { return checkApiStatus() == BL_OK; }},
      {"BlDisplayCustomDlg", CMD_CUSTOM_DLG, 0, [=] { return displayCustomDlg() == BL_OK; }},
      {"BlDisplaySetupDlg", CMD_SETUP_DLG, 0, [=] { return displaySetupDlg() == BL_OK; }},
      {"BlDisplayLog", CMD_SHOW_LOG, kPassedValue,
       [=] { return displayLog(kPassedValue) == BL_OK; }},
      {"BlResetComm", CMD_RESET_COMM, 0, [=] { return resetComm() == BL_OK; }},
      // The reference manager replies 0 to the refresh, which the export hands back: BL_OK.
      {"BlRefreshConduitInfo", CMD_REFRESH_CONDUITS, 0,
       [=] { return refreshConduitInfo() == BL_OK; }},
      {"BlDisplayFileLink", CMD_FILE_LINK, kPassedValue,
       [=] { return displayFileLink(kPassedValue) == BL_OK; }},
  };
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.pairs = 10000;
  if (!bench::ParseRunOptions(argc, argv, "bench_message_exports", &options)) {
    return 2;
  }

  std::string problem;
  HMODULE dll = bench::LoadBlapiDll(bench::BlapiDllPath(), &problem);
  std::vector<MessageExport> exports;
  if (dll == nullptr || !FindMessageExports(dll, &exports, &problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  bench::ManagerBenchScope scope;
  ReferenceManagerProcess manager;
  if (!scope.Ready() || bench::StartQuietManager(&manager) == nullptr) {
    return 1;
  }

  std::printf(
      "Message-based exports against FindWindowA + SendMessageA by hand, "
      "reference manager quiet, no log\n\n");
  bench::Contender byHand{"FindWindowA + SendMessageA", [] { return SendByHand(CMD_STATUS, 0); }};
  bench::Contender byHandAgain{"the same again", [] { return SendByHand(CMD_STATUS, 0); }};
  double floor = 0;
  if (!bench::CompareAlternating(stdout, "CMD_STATUS by hand, against itself", byHand, byHandAgain,
                                 options, kTarget, &floor)) {
    return 1;
  }
  double lowest = 0;
  double highest = 0;
  for (const MessageExport& exported : exports) {
    std::printf("\n");
    WPARAM command = exported.command;
    LPARAM value = exported.value;
    bench::Contender a{exported.name, exported.call};
    bench::Contender b{"FindWindowA + SendMessageA",
                       [command, value] { return SendByHand(command, value); }};
    double ratio = 0;
    if (!bench::CompareAlternating(stdout, exported.name, a, b, options, kTarget, &ratio)) {
      return 1;
    }
    lowest = &exported == &exports.front() ? ratio : std::min(lowest, ratio);
    highest = std::max(highest, ratio);
  }
  bench::AddHeadline({"a message export costs as much as the look-up and send it makes (each of 8)",
                      bench::Times(lowest) + " to " + bench::Times(highest),
                      "at most " + bench::Times(kTarget), bench::Verdict(highest <= kTarget), ""});
  bench::AddHeadline({"  the same send by hand against itself (what the method resolves)",
                      bench::Times(floor), "", "", ""});
  return 0;
}
