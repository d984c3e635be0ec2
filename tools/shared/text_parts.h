// Text cut into parts and put together again, as the case runner reads its case file, its
// options and its run record.
#pragma once

#include <string>
#include <vector>

namespace tool_shared {

// The parts of `text` between the separators (one part when there is none).
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

// `text` with every `from` replaced by `to`.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

}  // namespace tool_shared
