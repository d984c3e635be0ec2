#include "system_error_text.h"

namespace tool_shared {

std::string SystemWords(DWORD error) {
  char text[1024];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  return std::string(text, length);
}

}  // namespace tool_shared
