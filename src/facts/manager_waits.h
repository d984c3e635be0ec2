// The two waits for the manager's window, stated once: how often it is looked at and how many
// times, with the seconds that come of it, which the header, the docs and blctl print as "about
// 6 s" and "about 120 s" (a test holds them to these). Plain constants, usable from any C++
// translation unit.
#pragma once

namespace manager_waits {

// Between two looks at the window.
constexpr unsigned long kPollIntervalMs = 100;

// The polls after the first look: the stop's wait for the window to go, and the start's for it to
// appear.
constexpr int kExitPolls = 60;
constexpr int kStartPolls = 1200;

// A wait's length in whole seconds, as programs and pages give it ("about 6 s").
constexpr int SecondsOf(int polls) { return static_cast<int>(polls * kPollIntervalMs / 1000); }
constexpr int kExitSeconds = SecondsOf(kExitPolls);
constexpr int kStartSeconds = SecondsOf(kStartPolls);

}  // namespace manager_waits
