#include "usage.h"

#include "command_line_switches.h"
#include "owned_handle.h"

#include <windows.h>

namespace {

const char kUsage[] =
    "usage: reference-manager.exe [-d] [-r] [-v] [-l1] [-l2] [-c]\n"
    "       reference-manager.exe --help\n"
    "\n"
    "A Brimlet Manager for tests: it owns the window \"Brimlet Manager (reference)\" and answers\n"
    "the library as a manager must, until a quit closes it. The switches are logged and shown in\n"
    "the window; they change nothing else. Test behaviours and the log are chosen through\n"
    "BLAPI_REFMGR_ environment variables (BLAPI_REFMGR_LOG=FILE: append the log there); the\n"
    "reference manager's README and docs/testing-clients.md list them.\n"
    "\n"
    "--help  print this and exit 0, starting no manager\n";

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

void WriteAll(HANDLE handle) {
  DWORD written = 0;
  WriteFile(handle, kUsage, sizeof kUsage - 1, &written, nullptr);
}

}  // namespace

bool AsksForUsage(const char* commandLine) { return ParseLaunchSwitches(commandLine).help; }

void PrintUsage() {
  HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
  if (Usable(given)) {
    WriteAll(given);
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
    return;
  }
  FileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  if (console.IsValid()) {
    WriteAll(console.Get());
  }
  FreeConsole();
}
