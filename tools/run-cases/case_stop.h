// The stop a user asks for (Ctrl+C, the console closed) and the turn in which a case stores its
// settings or starts a process: what the console's handler thread and the run of the cases share,
// so that nothing of a case is stored or started once the user's settings may have been put back.
#pragma once

#include <started_process.h>
#include <windows.h>

#include <string>

namespace run_cases {

class CaseJob;

// Set (from the console's handler thread) when the user asks the run to stop; the waits of a case
// end early then.
void RequestStop();
bool StopRequested();
// The event set then (made on first use, from the main thread), for a case's waits.
HANDLE StopEvent();
// What a case says when the user stopped the run during it.
extern const char kStoppedMessage[];

// The turn in which a case stores its settings or starts a process, and in which the user's
// settings are put back (one at a time, so that none comes after the other unseen): held while
// the object lives. Not reentrant.
class SettingsTurn {
 public:
  SettingsTurn();
  ~SettingsTurn();
  SettingsTurn(const SettingsTurn&) = delete;
  SettingsTurn& operator=(const SettingsTurn&) = delete;
};

// CaseJob::Start in the settings' turn: no process of the case starts after the stop (then false
// with kStoppedMessage).
bool StartUnlessStopped(CaseJob& job, const wchar_t* application, const std::wstring& commandLine,
                        BOOL inherit, DWORD flags, STARTUPINFOW* startup,
                        tool_shared::StartedProcess* process, std::string* error);

}  // namespace run_cases
