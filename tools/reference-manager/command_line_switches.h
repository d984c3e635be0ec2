// The switches the manager accepts on its command line. The library starts the manager with a
// command line that holds the switches only (" -d -v"); started from a shell, the command line
// begins with the program's name instead, which is skipped.
#pragma once

#include <string>
#include <vector>

struct LaunchSwitches {
  bool d = false;
  bool r = false;
  bool v = false;
  bool l1 = false;
  bool l2 = false;
  bool c = false;
  bool help = false;                 // --help: print the usage and exit (usage.h)
  std::vector<std::string> unknown;  // other words, in the order given
};

LaunchSwitches ParseLaunchSwitches(const char* commandLine);

// The recognised switches in their canonical order ("-d -v -l1"), or "none".
std::string DescribeSwitches(const LaunchSwitches& switches);
