// The library's result codes as blctl shows them, and blctl's exit statuses.
#pragma once

#include <blapi.h>

#include <string>

namespace blctl {

// Every BL_ERR_ code is this base plus a small number (1 for BL_ERR_NOT_RUNNING up to 10 for
// BL_ERR_NULL_ARG); blapi.h sets bit 28 on every failure code but gives the base no name.
constexpr DWORD kResultCodeBase = 0x10000000;

// The exit statuses, each once with what help says of it: X(constant, status, meaning). A failure
// code of the library exits with kExitFailureBase plus its number above kResultCodeBase: 11
// (BL_ERR_NOT_RUNNING) to 20 (BL_ERR_NULL_ARG), which help tells from the table of result codes.
// 124 is the customary status of a time-out.
#define BLCTL_EXIT_STATUSES(X)                                                           \
  X(kExitOk, 0, "for BL_OK")                                                             \
  X(kExitProblem, 1, "when doctor found a problem (or wait cannot watch on this build)") \
  X(kExitUsage, 2, "for bad arguments (nothing called)")                                 \
  X(kExitManagerValue, 3, "for a refresh reply of the manager's own")                    \
  X(kExitOutputFailed, 4, "when the output could not be written")                        \
  X(kExitLibrary, 5,                                                                     \
    "when BLAPI.dll could not be loaded or is not the library (not found, the other "    \
    "architecture's, an export missing)")                                                \
  X(kExitTimedOut, 124, "when --timeout, or the command's default time limit, ran out")

#define BLCTL_EXIT_CONSTANT(constant, status, meaning) constexpr int constant = status;
BLCTL_EXIT_STATUSES(BLCTL_EXIT_CONSTANT)
#undef BLCTL_EXIT_CONSTANT
constexpr int kExitFailureBase = 10;

// "Exit status: 0 for BL_OK; ...": every status with its meaning, as blctl --help ends, filled to
// its lines.
std::string ExitStatusHelp();

// The sentence for people that goes with a result code; null for a value that is no result code.
const char* ResultSentence(DWORD code);

bool IsResultCode(DWORD code);

// The exit status of a call's result: kExitOk, kExitFailureBase + n, or kExitManagerValue for a
// value that is no result code.
int ExitStatusOf(DWORD code);

}  // namespace blctl
