#include "text_parts.h"

namespace tool_shared {

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + separator.size();
  }
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string result;
  size_t start = 0;
  for (size_t at = text.find(from); !from.empty() && at != std::string::npos;
       at = text.find(from, start)) {
    result += text.substr(start, at - start) + to;
    start = at + from.size();
  }
  return result + text.substr(start);
}

}  // namespace tool_shared
