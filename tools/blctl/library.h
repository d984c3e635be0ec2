// BLAPI.dll as blctl reaches it: one table of the twelve exports, filled once before the first
// call. The Windows build loads the DLL itself (library_win32.cpp), so that a missing or wrong
// DLL is blctl's own one-line message and exit status 5 instead of the system loader's silence;
// the native build links the library in and fills the same table with it (library_host.cpp).
#pragma once

#include <blapi.h>
#include <blapi_exports.h>

#include <string>

namespace blctl {

// The twelve exports, each once, from the list the .def files are written from
// (src/api/BLAPI.exports, as blapi_exports.h gives it): a field for each, named without its "Bl",
// of the declaration's type in blapi.h. The loader with its ordinal check and the linked-in table
// come from the same list.
struct LibraryFunctions {
#define BLCTL_FUNCTION_FIELD(name, unprefixed, ordinal) decltype(&::name) unprefixed = nullptr;
  BLAPI_EXPORTS(BLCTL_FUNCTION_FIELD)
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
