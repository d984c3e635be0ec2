#include "number_text.h"

#include <cstdio>
#include <cstring>

namespace tool_shared {

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

std::string HexBytes(const std::string& bytes, const char* separator) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    text += i == 0 ? "" : separator;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

int HexDigitValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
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
    int digitValue = HexDigitValue(*text);
    unsigned digit = digitValue < 0 ? base : static_cast<unsigned>(digitValue);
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
