// Fuzzes DecimalValueOfText, the number settings' conversion of a decimal text, against two
// models of its rule: a plain reading of the rule, and the C library's strtol held to 32 bits.
//
// Input: a byte that picks how many of the following bytes are handed over (0xFF: all of them),
// then the bytes. They are copied into a heap area of exactly that size, with no terminator, so
// that a read past the bytes handed over is reported by AddressSanitizer.
#include "decimal_text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr long long kLargest = 2147483647;
constexpr long long kSmallest = -2147483647 - 1;

long long Clamped(long long value) {
  return value > kLargest ? kLargest : value < kSmallest ? kSmallest : value;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The rule as it reads: the text ends at its first zero byte; white space, one sign, then the
// digits up to the first other byte; no digits give 0; beyond 32 bits, the nearest end.
long long PlainModel(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\0'));
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::string digits;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    if (!digits.empty() || text[at] != '0') {  // leading zeros add nothing
      digits.push_back(text[at]);
    }
  }
  if (digits.empty()) {
    return 0;
  }
  if (digits.size() > 10) {  // more than any 32-bit value has
    return negative ? kSmallest : kLargest;
  }
  long long magnitude = std::stoll(digits);
  return Clamped(negative ? -magnitude : magnitude);
}

// strtol reads the same syntax in the "C" locale, over a terminated copy.
long long StrtolModel(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\0'));
  errno = 0;
  return Clamped(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::size_t rest = size - 1;
  std::size_t length = data[0] == 0xFF ? rest : data[0] % (rest + 1);
  std::string bytes(reinterpret_cast<const char*>(data + 1), length);
  std::unique_ptr<char[]> exact(new char[length]);
  if (length != 0) {
    std::memcpy(exact.get(), bytes.data(), length);
  }

  long long value = DecimalValueOfText(exact.get(), static_cast<DWORD>(length));
  long long plain = PlainModel(bytes);
  long long viaStrtol = StrtolModel(bytes);
  if (value != plain || value != viaStrtol) {
    std::fprintf(stderr, "DecimalValueOfText gave %lld, the rule %lld, strtol %lld\n", value, plain,
                 viaStrtol);
    std::abort();
  }
  return 0;
}
