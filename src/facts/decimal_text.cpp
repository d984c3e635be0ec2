#include "decimal_text.h"

namespace {

// White space of the "C" locale: tab, line feed, vertical tab, form feed, carriage return, space.
bool IsSpace(char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One more than the largest magnitude a 32-bit value can take, 2^31: once the digits reach it,
// further digits cannot bring the value back into range, so the sum stops growing there.
constexpr unsigned long long kMagnitudeCap = 0x80000000ull;

}  // namespace

// A zero byte is neither white space, a sign nor a digit, so each step below stops at the first
// one as it does at the end of the bytes.
LONG DecimalValueOfText(const char* text, DWORD length) {
  DWORD at = 0;
  while (at < length && IsSpace(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < length && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  unsigned long long magnitude = 0;
  for (; at < length && IsDigit(text[at]); ++at) {
    magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - '0');
    if (magnitude > kMagnitudeCap) {
      magnitude = kMagnitudeCap;
    }
  }
  if (negative) {
    // -2^31 itself is in range; the cap makes anything beyond it -2^31 as well.
    return magnitude >= kMagnitudeCap ? static_cast<LONG>(-2147483647 - 1)
                                      : -static_cast<LONG>(magnitude);
  }
  return magnitude >= kMagnitudeCap ? static_cast<LONG>(2147483647) : static_cast<LONG>(magnitude);
}
