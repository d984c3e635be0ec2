// Test control of the host stand-in's processes: what CreateProcessA was asked, and how it
// answers. Native builds only; nothing in the library includes this.
//
// By default every CreateProcessA fails, as it does for a program that is not there, with
// ERROR_FILE_NOT_FOUND as the thread's last error. A test scripts a launch that succeeds and,
// optionally, a window of the manager's class that appears a chosen time later on the virtual
// clock, as a started manager's would. A launch refused with an error of the test's choice is a
// failure asked for through stand_in_control.h (FaultPoint::CreateProcessA): it fails a launch
// whatever is scripted here and leaves that error as the thread's last error.
#pragma once

#include <windows.h>
#include "stand_in_control.h"
#include "windows_control.h"

#include <string>
#include <vector>

namespace platform_test {

struct ProcessLaunch {
  std::string applicationName;  // "(null)" stands for a null pointer
  std::string commandLine;
  bool applicationNameNull;
  bool commandLineNull;
  bool processAttributesNull;
  bool threadAttributesNull;
  BOOL inheritHandles;
  DWORD creationFlags;
  bool environmentNull;
  bool currentDirectoryNull;
  STARTUPINFOA startupInfo;  // as passed; its pointers are not followed
  DWORD startedAt;           // on the virtual clock
  bool succeeded;            // CreateProcessA reported a started process
};

// Launches succeed from now on, until the next call of one of these or Reset; with
// SucceedLaunchesWithWindow each creates a top-level window of `className` `windowDelayMs` after
// the launch on the virtual clock, with that procedure.
void SucceedLaunches();
void SucceedLaunchesWithWindow(const char* className, DWORD windowDelayMs,
                               WindowProcedure procedure);

// Every CreateProcessA since the last Reset, in order.
std::vector<ProcessLaunch> Launches();

// Handles given out by CreateProcessA and not yet closed.
unsigned OpenProcessHandles();

}  // namespace platform_test
