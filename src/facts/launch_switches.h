// The manager's launch switches: the launch flag that chooses each (blapi.h's LAUNCH_FLAG_*), its
// text on the command line, and the flag that overrides it. The library appends the chosen ones
// in this order; blctl's options and help and the tests read the same table. Plain constants (no
// code runs to set them up), usable from any C++ translation unit.
#pragma once

#include "blapi.h"

// A switch: the bit of its launch flag, the bit of the flag that overrides it (kNoFlagBit for
// none), and its text with its length. Bits, not masks, and the text held in the row, not pointed
// to, so that the DLL's data and code stay as small as they were (and need no relocation for the
// texts); the length is worked out when the table is compiled, as the launch path needs it.
struct LaunchSwitch {
  unsigned char flagBit;
  unsigned char overriddenByBit;
  unsigned char length;
  char text[5];  // as appended, with its leading space
};
constexpr unsigned char kNoFlagBit = 0xFF;

// The bit of a flag with one bit set (as each LAUNCH_FLAG_* is).
constexpr unsigned char BitOf(DWORD flag) {
  unsigned char bit = 0;
  while (flag > 1) {
    flag >>= 1;
    ++bit;
  }
  return bit;
}

// The row of the switch `text` that `flag` chooses unless `overriddenBy` (0 for none) is set too.
template <int N>
constexpr LaunchSwitch Switch(DWORD flag, DWORD overriddenBy, const char (&text)[N]) {
  static_assert(N <= sizeof LaunchSwitch{}.text, "a switch's text fits its row");
  LaunchSwitch row{BitOf(flag), overriddenBy == 0 ? kNoFlagBit : BitOf(overriddenBy), N - 1, {}};
  for (int i = 0; i < N; ++i) {
    row.text[i] = text[i];
  }
  return row;
}

inline constexpr LaunchSwitch kLaunchSwitches[] = {
    Switch(LAUNCH_FLAG_D, 0, " -d"),   Switch(LAUNCH_FLAG_R, LAUNCH_FLAG_D, " -r"),
    Switch(LAUNCH_FLAG_V, 0, " -v"),   Switch(LAUNCH_FLAG_L1, 0, " -l1"),
    Switch(LAUNCH_FLAG_L2, 0, " -l2"), Switch(LAUNCH_FLAG_C, 0, " -c"),
};

// The launch flag of a switch, and the one that overrides it (0 for none).
constexpr DWORD FlagOf(const LaunchSwitch& launchSwitch) {
  return static_cast<DWORD>(1) << launchSwitch.flagBit;
}
constexpr DWORD OverridingFlagOf(const LaunchSwitch& launchSwitch) {
  return launchSwitch.overriddenByBit == kNoFlagBit
             ? 0
             : static_cast<DWORD>(1) << launchSwitch.overriddenByBit;
}

// Whether `flags` choose the switch: its flag set and the one that overrides it clear. Every bit
// no switch names is ignored.
constexpr bool IsChosen(const LaunchSwitch& launchSwitch, DWORD flags) {
  return (flags & FlagOf(launchSwitch)) != 0 && (flags & OverridingFlagOf(launchSwitch)) == 0;
}
