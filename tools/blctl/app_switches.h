// app start's and restart's switches: the words of the library's table of launch switches
// (launch_switches.h), each switch's text without its leading blank ("-d" for " -d"), or
// --flags VALUE for the raw bits.
#pragma once

#include "commands.h"

#include <windows.h>

#include <string>

namespace blctl {

// The launch flags from the words after the action (args[0]); false with `problem` on a word
// that is no switch or a --flags without a 32-bit value.
bool ParseLaunchFlags(const Args& args, DWORD* flags, std::string* problem);

// "-d, -r, -v (ignored with -d), ...": every switch's word with the one that overrides it, for
// help.
std::string SwitchWordsForHelp();

}  // namespace blctl
