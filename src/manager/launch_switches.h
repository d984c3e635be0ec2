// The manager's launch switches: the launch flag that chooses each (blapi.h's LAUNCH_FLAG_*), its
// text on the command line, and the flag that overrides it. The library appends the chosen ones
// in this order; blctl's options and help and the tests read the same table. Plain constants (no
// code runs to set them up), usable from any C++ translation unit.
#pragma once

#include "blapi.h"

// The text is held in the row, not pointed to, so that the DLL needs no relocation for it.
struct LaunchSwitch {
  DWORD flag;
  char text[5];        // as appended, with its leading space
  DWORD overriddenBy;  // a flag that, when set too, drops this switch; 0 for none
};

inline constexpr LaunchSwitch kLaunchSwitches[] = {
    {LAUNCH_FLAG_D, " -d", 0},   {LAUNCH_FLAG_R, " -r", LAUNCH_FLAG_D}, {LAUNCH_FLAG_V, " -v", 0},
    {LAUNCH_FLAG_L1, " -l1", 0}, {LAUNCH_FLAG_L2, " -l2", 0},           {LAUNCH_FLAG_C, " -c", 0},
};

// Whether `flags` choose the switch: its flag set and the one that overrides it clear. Every bit
// no switch names is ignored.
constexpr bool IsChosen(const LaunchSwitch& launchSwitch, DWORD flags) {
  return (flags & launchSwitch.flag) != 0 && (flags & launchSwitch.overriddenBy) == 0;
}
