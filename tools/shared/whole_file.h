// A file read whole, as the case runner reads the manager's log, a program's output and its saved
// settings.
#pragma once

#include <optional>
#include <string>

namespace tool_shared {

// The file's bytes as they are; nothing when it cannot be opened or a read fails. It is opened
// for reading with others still allowed to read and write it (a manager may be writing its log).
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace tool_shared
