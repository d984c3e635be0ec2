// What the listener exports cost beside the registry and window calls they make, each against the
// same calls done here by hand, alternated call by call. The flag is "Modem" in
// HKCU "Software\Calvora\Tevra Revurez\Brimlet Manager", stored as REG_DWORD.
//
//   bench_comm_status [--warmup PAIRS] [--pairs PAIRS]
//
// - BlGetCommStatus against open (KEY_ALL_ACCESS) + 4-byte query + close;
// - BlSetCommStatus with the flag already as wanted, against one such read;
// - BlSetCommStatus with no manager running, against read + FindWindowA + RegCreateKeyExA + type
//   query + RegSetValueExA + RegCloseKey + read;
// - BlSetCommStatus with the reference manager running, against read + FindWindowA +
//   SendMessageA(WM_COMMAND, IDM_TOGGLE_MODEM, 0) + read.
// In the last two, every call on either side asks for the opposite of the stored flag, so that
// both do the full work every time.
#include "support/alternating.h"
#include "support/blapi_dll.h"
#include "support/headline.h"
#include "support/manager_session.h"
#include "support/test_registry.h"

#include <windows.h>

#include "registry_key.h"

#include <cstdio>
#include <string>

namespace {

constexpr double kTarget = 1.02;
const std::string kSettingsKey = test_registry::SectionKey(manager_settings::kListenerSection);
const char kFlagName[] = "Modem";

// The library's read of a number setting, by hand: open with KEY_ALL_ACCESS, query into a
// 4-byte slot, close. False when it does not find a REG_DWORD.
bool ReadFlagByHand(DWORD* flag) {
  RegistryKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey.c_str(), 0, KEY_ALL_ACCESS, key.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD type = REG_NONE;
  DWORD size = sizeof *flag;
  LSTATUS queried =
      RegQueryValueExA(key.Get(), kFlagName, nullptr, &type, reinterpret_cast<BYTE*>(flag), &size);
  return queried == ERROR_SUCCESS && type == REG_DWORD;
}

// The library's write of a number setting, by hand: create or open, query the type, set, close.
bool WriteFlagByHand(DWORD flag) {
  RegistryKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Receive(), &disposition) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = REG_NONE;
  if (RegQueryValueExA(key.Get(), kFlagName, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return false;
  }
  return RegSetValueExA(key.Get(), kFlagName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag),
                        sizeof flag) == ERROR_SUCCESS;
}

// The flag as both sides leave it: each call switches it over.
struct StoredFlag {
  DWORD value = 0;
  DWORD Opposite() const { return value == 0 ? 1 : 0; }
};

bool SwitchWithoutManagerByHand(StoredFlag* stored) {
  DWORD wanted = stored->Opposite();
  DWORD flag = 0;
  if (!ReadFlagByHand(&flag) || flag == wanted) {
    return false;
  }
  if (FindWindowA(MANAGER_WINDOW_CLASS, nullptr) != nullptr || !WriteFlagByHand(wanted) ||
      !ReadFlagByHand(&flag) || flag != wanted) {
    return false;
  }
  stored->value = wanted;
  return true;
}

bool SwitchThroughManagerByHand(StoredFlag* stored) {
  DWORD wanted = stored->Opposite();
  DWORD flag = 0;
  if (!ReadFlagByHand(&flag) || flag == wanted) {
    return false;
  }
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  if (window == nullptr) {
    return false;
  }
  SendMessageA(window, WM_COMMAND, IDM_TOGGLE_MODEM, 0);
  if (!ReadFlagByHand(&flag) || flag != wanted) {
    return false;
  }
  stored->value = wanted;
  return true;
}

void AddRatioHeadline(const char* figure, double ratio) {
  bench::AddHeadline({figure, bench::Times(ratio), "at most " + bench::Times(kTarget),
                      bench::Verdict(ratio <= kTarget), ""});
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.pairs = 10000;
  if (!bench::ParseRunOptions(argc, argv, "bench_comm_status", &options)) {
    return 2;
  }

  std::string problem;
  HMODULE dll = bench::LoadBlapiDll(bench::BlapiDllPath(), &problem);
  decltype(&BlGetCommStatus) getCommStatus;
  decltype(&BlSetCommStatus) setCommStatus;
  if (dll == nullptr || !bench::FindExport(dll, "BlGetCommStatus", &getCommStatus, &problem) ||
      !bench::FindExport(dll, "BlSetCommStatus", &setCommStatus, &problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  bench::ManagerBenchScope scope;
  if (!scope.Ready()) {
    return 1;
  }
  StoredFlag stored;
  stored.value = 1;
  test_registry::PutNumber(test_registry::SectionKey(manager_settings::kListenerSection), kFlagName,
                           stored.value);

  std::printf(
      "Listener exports against the registry and window calls they make, by hand; "
      "flag \"Modem\" as REG_DWORD\n\n");
  bench::Contender readByHand{"open + query + close", [] {
                                DWORD flag = 0;
                                return ReadFlagByHand(&flag) && flag == 1;
                              }};
  bench::Contender readAgain{"the same again", readByHand.call};
  double floor = 0;
  if (!bench::CompareAlternating(stdout, "The read by hand, against itself", readByHand, readAgain,
                                 options, kTarget, &floor)) {
    return 1;
  }

  std::printf("\n");
  bench::Contender get{"BlGetCommStatus", [getCommStatus] {
                         DWORD flag = 0;
                         return getCommStatus(CONN_MODEM, &flag) == BL_OK && flag == 1;
                       }};
  double ratio = 0;
  if (!bench::CompareAlternating(stdout, "BlGetCommStatus", get, readByHand, options, kTarget,
                                 &ratio)) {
    return 1;
  }
  AddRatioHeadline("reading a listener's flag costs as much as the registry read it makes", ratio);

  std::printf("\n");
  bench::Contender setAsIs{"BlSetCommStatus",
                           [setCommStatus] { return setCommStatus(CONN_MODEM, 1) == BL_OK; }};
  if (!bench::CompareAlternating(stdout, "BlSetCommStatus, flag already as wanted", setAsIs,
                                 readByHand, options, kTarget, &ratio)) {
    return 1;
  }
  AddRatioHeadline("switching a listener already as wanted costs as much as the one read it makes",
                   ratio);

  std::printf("\n");
  bench::Contender setWritten{"BlSetCommStatus", [setCommStatus, &stored] {
                                DWORD wanted = stored.Opposite();
                                if (setCommStatus(CONN_MODEM, wanted) != BL_OK) {
                                  return false;
                                }
                                stored.value = wanted;
                                return true;
                              }};
  bench::Contender writeByHand{"read + find + create, query, set, close + read",
                               [&stored] { return SwitchWithoutManagerByHand(&stored); }};
  if (!bench::CompareAlternating(stdout, "BlSetCommStatus, no manager running", setWritten,
                                 writeByHand, options, kTarget, &ratio)) {
    return 1;
  }
  AddRatioHeadline(
      "switching a listener with no manager costs as much as its reads, look-up and write", ratio);

  ReferenceManagerProcess manager;
  if (bench::StartQuietManager(&manager) == nullptr) {
    return 1;
  }
  std::printf("\n");
  bench::Contender toggleByHand{"read + find + WM_COMMAND + read",
                                [&stored] { return SwitchThroughManagerByHand(&stored); }};
  if (!bench::CompareAlternating(stdout, "BlSetCommStatus, reference manager running", setWritten,
                                 toggleByHand, options, kTarget, &ratio)) {
    return 1;
  }
  AddRatioHeadline(
      "switching a listener through the manager costs as much as its reads, look-up and toggle",
      ratio);
  bench::AddHeadline({"  the same read by hand against itself (what the method resolves)",
                      bench::Times(floor), "", "", ""});
  return 0;
}
