#include "system_error_text.h"

namespace tool_shared {

std::string SystemErrorName(DWORD error) { return "system error " + std::to_string(error); }

std::string SystemErrorNote(DWORD error, const std::string& detail) {
  return "(" + SystemErrorName(error) + (detail.empty() ? "" : ", " + detail) + ")";
}

std::string SystemError(const std::string& what, DWORD error) {
  return what + " " + SystemErrorNote(error);
}

}  // namespace tool_shared
