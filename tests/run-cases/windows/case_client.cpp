// The program the case runner's tests run through their case files: one action per run, chosen
// by its arguments.
//   exit N              print a line and exit with N
//   bytes               print every byte from 1 to 255, then exit with 1
//   sleep MS            sleep, then exit with 0
//   leave-windowless    start the stored manager with no window to come, then exit with 0
//   start [MS]          start the manager through BLAPI and print the result's name (then sleep)
//   store-path TEXT     store TEXT as "BrimletPath", then exit with 0
//   words ...           print each of the following arguments in brackets, then exit with 0
//   start-stop          start the manager, ask its status and stop it through BLAPI, printing
//                       each result's name; exit with 0 when all were BL_OK
//   touch PATH          create the file PATH, then exit with 0
//   spawn-sleeper MS    start a copy of itself that sleeps MS, print "sleeper pid=<its id>" and
//                       exit with 0 at once (the copy's parent is then a process that has ended)
//   spawn-later MS PATH start a copy of itself that waits MS and then creates the file PATH
//                       ("later MS PATH"), print "later pid=<its id>" and exit with 0 at once
//   typed               print the four settings as the registry holds them (type and bytes), then
//                       what BLAPI reads of each listener and its start, each with the last error
#include <blapi.h>
#include <manager_settings.h>
#include <reference_manager_contract.h>
#include <settings_key.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
  const char* log = std::getenv(reference_manager::kCaseLogVariable);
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

int StartAndStop() {
  DWORD start = BlSetAppStatus(APP_START, 0);
  DWORD status = BlCheckApiStatus();
  DWORD stop = BlSetAppStatus(APP_STOP, 0);
  std::printf("start: %s\nstatus: %s\nstop: %s\n", BlResultName(start), BlResultName(status),
              BlResultName(stop));
  return start == BL_OK && status == BL_OK && stop == BL_OK ? 0 : 1;
}

// "do start stop status ...": each call in turn, "N word: RESULT" a line, whatever the ones
// before gave; exit 0 when every word was known.
int DoCalls(int count, char** words) {
  for (int i = 0; i < count; ++i) {
    std::string word = words[i];
    DWORD result = word == "start"    ? BlSetAppStatus(APP_START, 0)
                   : word == "stop"   ? BlSetAppStatus(APP_STOP, 0)
                   : word == "status" ? BlCheckApiStatus()
                                      : 0xFFFFFFFF;
    if (result == 0xFFFFFFFF) {
      std::printf("%d %s: unknown\n", i + 1, words[i]);
      return 100;
    }
    std::printf("%d %s: %s\n", i + 1, words[i], BlResultName(result));
    std::fflush(stdout);
  }
  return 0;
}

int Touch(const char* path) {
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot create %s: %lu\n", path, GetLastError());
    return 1;
  }
  CloseHandle(file);
  return 0;
}

// "<name> type=<n> bytes=<hex>", or "<name> none", read with RegQueryValueExA.
void PrintStored(const char* section, const char* name) {
  std::string key = std::string(kSettingsBaseKey) + "\\" + section;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    std::printf("%s none\n", name);
    return;
  }
  DWORD type = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size);
  std::vector<BYTE> bytes(size + 1);
  if (status == ERROR_SUCCESS) {
    status = RegQueryValueExA(handle, name, nullptr, &type, bytes.data(), &size);
  }
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) {
    std::printf("%s none\n", name);
    return;
  }
  std::printf("%s type=%lu bytes=", name, type);
  for (DWORD i = 0; i < size; ++i) {
    std::printf("%02x", bytes[i]);
  }
  std::printf("\n");
}

int PrintTyped() {
  PrintStored(manager_settings::kCoreSection, manager_settings::kPathValue);
  const char* names[] = {"Local", "Modem", "Network"};
  for (int i = 0; i < 3; ++i) {
    PrintStored(manager_settings::kListenerSection, names[i]);
  }
  for (DWORD i = 0; i < 3; ++i) {
    DWORD state = 0xFFFFFFFF;
    SetLastError(0);
    DWORD result = BlGetCommStatus(i, &state);
    DWORD error = GetLastError();
    std::printf("read %s: %s state=%lu error=%lu\n", names[i], BlResultName(result), state, error);
  }
  SetLastError(0);
  DWORD start = BlSetAppStatus(APP_START, 0);
  DWORD error = GetLastError();
  std::printf("start: %s error=%lu\n", BlResultName(start), error);
  if (start == BL_OK) {
    BlSetAppStatus(APP_STOP, 0);
  }
  return 0;
}

// A copy of itself with `action` (its arguments after it), started detached; its id printed as
// "<what> pid=N". The program exits at once with 0, the copy's parent then a process that has
// ended.
int SpawnCopy(const char* what, const std::string& action) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) {
    std::printf("cannot find its own path: %lu\n", GetLastError());
    return 1;
  }
  std::string commandLine = std::string("\"") + self + "\" " + action;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(self, &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &process)) {
    std::printf("cannot start a %s: %lu\n", what, GetLastError());
    return 1;
  }
  std::printf("%s pid=%lu\n", what, process.dwProcessId);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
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
  if (action == "words") {
    for (int i = 2; i < argc; ++i) {
      std::printf("[%s]", argv[i]);
    }
    std::printf("\n");
    return 0;
  }
  if (action == "start-stop") {
    return StartAndStop();
  }
  if (action == "do") {
    return DoCalls(argc - 2, argv + 2);
  }
  if (action == "touch" && argc == 3) {
    return Touch(argv[2]);
  }
  if (action == "spawn-sleeper" && argc == 3) {
    return SpawnCopy("sleeper", std::string("sleep ") + argv[2]);
  }
  if (action == "spawn-later" && argc == 4) {
    return SpawnCopy("later", std::string("later ") + argv[2] + " \"" + argv[3] + "\"");
  }
  if (action == "later" && argc == 4) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return Touch(argv[3]);
  }
  if (action == "typed") {
    return PrintTyped();
  }
  std::fprintf(stderr, "case_client: unknown action\n");
  return 100;
}
