// The native build's answers to doctor's questions about the desktop (system.h), as a test
// chooses them, so that each verdict can be tested whatever the machine. Only tests include it.
#pragma once

#include "system.h"

namespace blctl::sys::host_control {

struct DesktopAnswers {
  SessionAnswer session{false, 0, 0};
  StationAnswer station{false, "", 0};
  TrialWindowAnswer window{false, false, 0};
  bool wine = false;
};

// The answers from now on; Reset brings back the default, that none can be asked.
void SetDesktopAnswers(const DesktopAnswers& answers);
void ResetDesktopAnswers();

}  // namespace blctl::sys::host_control
