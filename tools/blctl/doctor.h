// blctl doctor: the checks a user runs when something is wrong (see its help in commands.cpp).
#pragma once

namespace blctl {

// Runs every check, prints them (lines of text, or one JSON object), and returns kExitOk when
// none found a problem, kExitProblem otherwise.
int RunDoctor();

}  // namespace blctl
