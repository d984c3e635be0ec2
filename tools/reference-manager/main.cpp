// reference-manager: a Brimlet Manager that does what the library requires of the manager and
// nothing more, so that the library can be used and tested against a real process. Test
// behaviours and the log are chosen through BLAPI_REFMGR_ environment variables (README.md).
#include "behaviour.h"
#include "command_line_switches.h"
#include "count_scope.h"
#include "manager_log.h"
#include "reference_manager_window.h"
#include "single_instance.h"
#include "usage.h"

#include <dll_search.h>
#include <reference_manager_contract.h>
#include <windows.h>

namespace {

// "kit" when the case runner started this copy itself (manager = running), "program" for any
// other starter: the kit sets its variable for its own start only.
const char* Starter() {
  char value[8] = {};
  DWORD length =
      GetEnvironmentVariableA(reference_manager::kStartedByVariable, value, sizeof value);
  return length > 0 && length < sizeof value &&
                 lstrcmpA(value, reference_manager::kStartedByKit) == 0
             ? "kit"
             : "program";
}

void LogStart(const ManagerLog& log, LONGLONG started, const char* commandLine) {
  // The command line as this process sees it (the switches only when the library started it),
  // its control characters escaped: one line, whatever the starter put in it.
  log.Write("start", started,
            "frequency=" + Decimal(static_cast<unsigned long long>(PerformanceFrequency())) +
                " by=" + Starter() + " command-line=[" + LoggedText(commandLine) + "]");
}

void LogSettings(const ManagerLog& log, const Behaviour& behaviour) {
  for (const EnvironmentSetting& setting : behaviour.settings) {
    log.Write("setting", "name=" + LoggedName(setting.name) +
                             " understood=" + (setting.understood ? "yes" : "no") + " value=[" +
                             LoggedText(setting.value) + "]");
  }
}

void LogSwitches(const ManagerLog& log, const LaunchSwitches& switches) {
  log.Write("switches", "list=[" + DescribeSwitches(switches) + "]");
  for (const std::string& word : switches.unknown) {
    log.Write("unknown-switch", "text=[" + LoggedText(word) + "]");
  }
}

[[noreturn]] void WaitToBeEnded() {
  for (;;) {
    Sleep(INFINITE);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  LONGLONG started = PerformanceCounterNow();
  // No DLL from the working folder or PATH: the manager is started from wherever its caller runs.
  tool_shared::RestrictDllSearch();
  const char* commandLine = GetCommandLineA();
  // Before the log and the mark: asking for the usage starts no manager.
  if (AsksForUsage(commandLine)) {
    PrintUsage();
    return 0;
  }
  Behaviour behaviour = ReadBehaviour();
  // Read before this process writes to the log: what the earlier processes of the case did.
  std::string scope = ApplyCountScope(&behaviour);
  ManagerLog log(behaviour.logPath);
  LogStart(log, started, commandLine);
  LogSettings(log, behaviour);
  if (!scope.empty()) {
    log.Write("scope", scope);
  }
  LaunchSwitches switches = ParseLaunchSwitches(commandLine);
  LogSwitches(log, switches);

  // Taken before the window delay: a copy that has no window yet counts as running.
  InstanceMark mark;
  if (!mark.Take()) {
    // Left to this program: a copy that cannot tell whether another runs carries on.
    log.Write("instance-unknown", "error=" + Decimal(mark.error()));
  } else if (mark.OthersRunning() && !behaviour.multipleInstances) {
    log.Write("already-running", "");
    log.Write("exit", "code=0");
    return 0;
  }

  if (behaviour.windowDelayMs == kNever) {
    log.Write("window-never", "");
    WaitToBeEnded();
  }
  if (behaviour.windowDelayMs > 0) {
    log.Write("window-delay", "delay=" + Decimal(behaviour.windowDelayMs));
    Sleep(behaviour.windowDelayMs);
  }

  ReferenceManagerWindow window(behaviour, switches, log, mark);
  if (!window.Create(instance, show)) {
    log.Write("window-failed", "error=" + Decimal(GetLastError()));
    log.Write("exit", "code=1");
    return 1;
  }
  int code = window.RunMessageLoop();
  log.Write("exit", "code=" + Decimal(static_cast<unsigned>(code)));
  return code;
}
