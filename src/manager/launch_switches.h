// The manager's launch switches: the launch flag that chooses each (blapi.h's LAUNCH_FLAG_*), its
// text on the command line, and the flag that overrides it. The library appends the chosen ones
// in this order; blctl's options and help and the tests read the same table. Plain constants (no
// code runs to set them up), usable from any C++ translation unit.
#pragma once

#include "blapi.h"

// A switch: the bit of its launch flag, its text, and the bit of the flag that overrides it
// (kNoFlagBit for none). Bits, not masks, and the text held in the row, not pointed to, so that the
// DLL's data stays as small as it was (and needs no relocation for the texts).
struct LaunchSwitch {
  unsigned char flagBit;
  unsigned char overriddenByBit;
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

inline constexpr LaunchSwitch kLaunchSwitches[] = {
    {BitOf(LAUNCH_FLAG_D), kNoFlagBit, " -d"},
    {BitOf(LAUNCH_FLAG_R), BitOf(LAUNCH_FLAG_D), " -r"},
    {BitOf(LAUNCH_FLAG_V), kNoFlagBit, " -v"},
    {BitOf(LAUNCH_FLAG_L1), kNoFlagBit, " -l1"},
    {BitOf(LAUNCH_FLAG_L2), kNoFlagBit, " -l2"},
    {BitOf(LAUNCH_FLAG_C), kNoFlagBit, " -c"},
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
