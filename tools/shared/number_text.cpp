#include "number_text.h"

#include <cstdio>
#include <cstring>

namespace tool_shared {

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value) {
  unsigned base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  if (*text == '\0') {
    return false;
  }
  unsigned long long parsed = 0;
  for (; *text != '\0'; ++text) {
    char c = *text;
    unsigned digit = c >= '0' && c <= '9'                 ? static_cast<unsigned>(c - '0')
                     : base == 16 && c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                     : base == 16 && c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                          : base;
    if (digit >= base) {
      return false;
    }
    // Checked before each step, so that the value never wraps however long the text.
    parsed = parsed * base + digit;
    if (parsed > limit) {
      return false;
    }
  }
  *value = parsed;
  return true;
}

bool ParseNumber(const std::string& text, DWORD* value) {
  unsigned long long parsed = 0;
  if (std::strlen(text.c_str()) != text.size() ||
      !ParseNumber(text.c_str(), 0xFFFFFFFFull, &parsed)) {
    return false;
  }
  *value = static_cast<DWORD>(parsed);
  return true;
}

}  // namespace tool_shared
