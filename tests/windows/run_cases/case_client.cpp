// The program the case runner's tests run through their case files: one action per run, chosen
// by its arguments.
//   exit N              print a line and exit with N
//   bytes               print every byte from 1 to 255, then exit with 1
//   sleep MS            sleep, then exit with 0
//   leave-windowless    start the stored manager with no window to come, then exit with 0
//   start [MS]          start the manager through BLAPI and print the result's name (then sleep)
//   store-path TEXT     store TEXT as "BrimletPath", then exit with 0
#include <blapi.h>
#include <manager/manager_settings.h>
#include <settings/settings_key.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string StoredManagerPath() {
  char path[600] = {};
  DWORD size = sizeof path - 1;
  std::string key = std::string(kSettingsBaseKey) + "\\" + manager_settings::kCoreSection;
  RegGetValueA(HKEY_CURRENT_USER, key.c_str(), manager_settings::kPathValue, RRF_RT_REG_SZ, nullptr,
               path, &size);
  return path;
}

// A copy of the manager that holds its single-instance mark but never makes a window, as a
// start that timed out leaves behind.
int LeaveWindowlessCopy() {
  SetEnvironmentVariableA("BLAPI_REFMGR_WINDOW_DELAY", "never");
  std::string path = StoredManagerPath();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  char commandLine[] = "";
  if (!CreateProcessA(path.c_str(), commandLine, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &process)) {
    std::printf("cannot start %s: %lu\n", path.c_str(), GetLastError());
    return 1;
  }
  // Until its log says it has taken the mark and decided to have no window.
  const char* log = std::getenv("BLAPI_CASE_LOG");
  for (int i = 0; i < 200; ++i) {
    FILE* file = log != nullptr ? std::fopen(log, "r") : nullptr;
    char line[512];
    bool seen = false;
    while (file != nullptr && !seen && std::fgets(line, sizeof line, file) != nullptr) {
      seen = std::strncmp(line, "window-never ", 13) == 0;
    }
    if (file != nullptr) {
      std::fclose(file);
    }
    if (seen) {
      std::printf("left process %lu without a window\n", process.dwProcessId);
      return 0;
    }
    Sleep(50);
  }
  std::printf("the copy did not log window-never\n");
  return 1;
}

int StorePath(const char* text) {
  std::string key = std::string(kSettingsBaseKey) + "\\" + manager_settings::kCoreSection;
  LONG status = RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), manager_settings::kPathValue,
                                REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
  return status == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string action = argc > 1 ? argv[1] : "";
  if (action == "exit" && argc == 3) {
    std::printf("the client says goodbye with %s\n", argv[2]);
    return std::atoi(argv[2]);
  }
  if (action == "bytes") {
    for (int value = 1; value < 256; ++value) {
      std::putchar(value);
    }
    std::printf("\nall bytes\n");
    return 1;
  }
  if (action == "sleep" && argc == 3) {
    std::printf("sleeping\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  if (action == "leave-windowless") {
    return LeaveWindowlessCopy();
  }
  if (action == "start") {
    DWORD result = BlSetAppStatus(APP_START, 0);
    std::printf("start: %s\n", BlResultName(result));
    std::fflush(stdout);
    if (argc == 3) {
      Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    }
    return result == BL_OK ? 0 : 1;
  }
  if (action == "store-path" && argc == 3) {
    return StorePath(argv[2]);
  }
  std::fprintf(stderr, "case_client: unknown action\n");
  return 100;
}
