#include "case_stop.h"

#include "case_job.h"

namespace run_cases {
namespace {

SRWLOCK g_settingsTurn = SRWLOCK_INIT;

}  // namespace

const char kStoppedMessage[] = "stopped (Ctrl+C)";

HANDLE StopEvent() {
  // Made on first use, from the main thread before the console handler is installed.
  static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void RequestStop() { SetEvent(StopEvent()); }

bool StopRequested() { return WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0; }

SettingsTurn::SettingsTurn() { AcquireSRWLockExclusive(&g_settingsTurn); }

SettingsTurn::~SettingsTurn() { ReleaseSRWLockExclusive(&g_settingsTurn); }

bool StartUnlessStopped(CaseJob& job, const wchar_t* application, const std::wstring& commandLine,
                        BOOL inherit, DWORD flags, STARTUPINFOW* startup,
                        tool_shared::StartedProcess* process, std::string* error) {
  SettingsTurn turn;
  if (StopRequested()) {
    *error = kStoppedMessage;
    return false;
  }
  return job.Start(application, commandLine, inherit, flags, startup, process, error);
}

}  // namespace run_cases
