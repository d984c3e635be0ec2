// BLAPI.dll as blctl reaches it: one table of the twelve exports, filled once before the first
// call. The Windows build loads the DLL itself (library_win32.cpp), so that a missing or wrong
// DLL is blctl's own one-line message and exit status 5 instead of the system loader's silence;
// the native build links the library in and fills the same table with it (library_host.cpp).
#pragma once

#include <blapi.h>

#include <string>

namespace blctl {

// The twelve exports, each once: X(name, ordinal) with the export's name without its "Bl" and
// its ordinal in src/api/BLAPI.exports, which never change; each one's type is the declaration's
// in blapi.h. The table of functions, the loader with its ordinal check and the linked-in table
// all come from this list.
#define BLCTL_EXPORTS(X)     \
  X(GetApiVersion, 2)        \
  X(GetSyncStatus, 100)      \
  X(CheckApiStatus, 101)     \
  X(DisplayCustomDlg, 102)   \
  X(DisplaySetupDlg, 103)    \
  X(DisplayLog, 104)         \
  X(ResetComm, 105)          \
  X(SetCommStatus, 106)      \
  X(GetCommStatus, 107)      \
  X(RefreshConduitInfo, 108) \
  X(SetAppStatus, 109)       \
  X(DisplayFileLink, 1110)

struct LibraryFunctions {
#define BLCTL_FUNCTION_FIELD(name, ordinal) decltype(&::Bl##name) name = nullptr;
  BLCTL_EXPORTS(BLCTL_FUNCTION_FIELD)
#undef BLCTL_FUNCTION_FIELD
};

// Fills the table: true when every export was found. Otherwise `problem` is one line that gives
// the reason and the fix, and `systemError` the system's error where there is one (else 0).
bool LoadLibraryFunctions(std::string* problem, unsigned long* systemError);

// The table; only valid after LoadLibraryFunctions succeeded.
const LibraryFunctions& Blapi();

// Prints a failed load (a line on standard error, or a JSON object there with --json) and
// returns kExitLibrary.
int ReportLibraryFailure(const std::string& problem, unsigned long systemError);

}  // namespace blctl
