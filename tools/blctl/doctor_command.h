// blctl doctor: the checks a user runs when something is wrong (its help is its entry,
// kDoctorCommand).
#pragma once

namespace blctl {

// Runs every check, prints them (lines of text, or one JSON object), and returns kExitOk when
// none found a problem, kExitProblem otherwise.
int RunDoctor();

}  // namespace blctl
