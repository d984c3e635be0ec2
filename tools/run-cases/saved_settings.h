// The user's own settings, kept safe while the cases run: saved to a file beside the case file
// before the first case and written back exactly at the end, also after a failure, a time-out or
// Ctrl+C. A run that was killed leaves the file, and the next run restores it first.
#pragma once

#include "stored_value.h"

#include <string>

namespace run_cases {

// "<case file>.saved-settings", beside it.
std::string SavedSettingsPath(const std::string& caseFile);

// Reads the four values and writes them to `path` (through a temporary file, so that the file
// is there whole or not at all). False with a message in `*error`.
bool SaveSettings(const std::string& path, std::string* error);

// Writes the values of the file back and deletes it. False with a message in `*error`; the file
// then stays, for the next run.
bool RestoreSettings(const std::string& path, std::string* error);

}  // namespace run_cases
