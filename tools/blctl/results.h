// The library's result codes as blctl shows them, and blctl's exit statuses.
#pragma once

#include <blapi.h>

namespace blctl {

// Every BL_ERR_ code is this base plus a small number (1 for BL_ERR_NOT_RUNNING up to 10 for
// BL_ERR_NULL_ARG); blapi.h sets bit 28 on every failure code but gives the base no name.
constexpr DWORD kResultCodeBase = 0x10000000;

// The exit statuses. A failure code of the library exits with kExitFailureBase plus its number
// above kResultCodeBase: 11 (BL_ERR_NOT_RUNNING) to 20 (BL_ERR_NULL_ARG).
constexpr int kExitOk = 0;
constexpr int kExitProblem = 1;       // doctor found a problem; wait cannot watch on this build
constexpr int kExitUsage = 2;         // bad arguments: nothing was called
constexpr int kExitManagerValue = 3;  // refresh-conduits: the manager replied with its own value
constexpr int kExitOutputFailed = 4;  // the output could not be written
constexpr int kExitLibrary = 5;       // BLAPI.dll could not be loaded, or is not the library
constexpr int kExitFailureBase = 10;
constexpr int kExitTimedOut = 124;  // the time limit ran out (the customary time-out status)

// The sentence for people that goes with a result code; null for a value that is no result code.
const char* ResultSentence(DWORD code);

bool IsResultCode(DWORD code);

// The exit status of a call's result: kExitOk, kExitFailureBase + n, or kExitManagerValue for a
// value that is no result code.
int ExitStatusOf(DWORD code);

}  // namespace blctl
