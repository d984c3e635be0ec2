// The decimal value of a number stored as text, on its own.
#include "decimal_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct DecimalCase {
  std::string bytes;  // exactly the bytes handed over, terminator or not
  LONG expected;
};

class DecimalText : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalText, ReadsAsAtolInTheCLocale) {
  const DecimalCase& c = GetParam();
  // Copied to a buffer of exactly the given size, so that a read past it is caught by the
  // sanitizers on the host.
  std::unique_ptr<char[]> bytes(new char[c.bytes.size() + 1]);
  c.bytes.copy(bytes.get(), c.bytes.size());
  EXPECT_EQ(DecimalValueOfText(bytes.get(), static_cast<DWORD>(c.bytes.size())), c.expected)
      << '"' << c.bytes << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalText,
    testing::Values(
        DecimalCase{"0", 0}, DecimalCase{"7", 7}, DecimalCase{" -12", -12}, DecimalCase{"+42", 42},
        DecimalCase{"7abc", 7}, DecimalCase{"abc", 0}, DecimalCase{"", 0}, DecimalCase{"-", 0},
        DecimalCase{"+-3", 0}, DecimalCase{"--3", 0}, DecimalCase{"- 3", 0},
        DecimalCase{"\t\n\v\f\r 9", 9},
        // 0x85 and 0xA0 are white space in some code pages, not in the "C" locale.
        DecimalCase{"\x85"
                    "5",
                    0},
        DecimalCase{"\xA0"
                    "5",
                    0},
        DecimalCase{"12 34", 12}, DecimalCase{"000000000000042", 42},
        DecimalCase{"2147483647", 2147483647}, DecimalCase{"-2147483648", -2147483647 - 1},
        // Beyond 32 bits: the nearest end of the range.
        DecimalCase{"2147483648", 2147483647}, DecimalCase{"-2147483649", -2147483647 - 1},
        DecimalCase{"999999999999999", 2147483647},
        DecimalCase{"-999999999999999", -2147483647 - 1}, DecimalCase{"4294967296", 2147483647},
        DecimalCase{"99999999999999999999999999999999", 2147483647}));

// The text ends at the first zero byte or at the given count, whichever comes first.
TEST(DecimalTextBounds, StopsAtTheCountAndAtTheFirstZero) {
  const char digits[] = "123456789";
  EXPECT_EQ(DecimalValueOfText(digits, 0), 0);
  EXPECT_EQ(DecimalValueOfText(digits, 2), 12);
  EXPECT_EQ(DecimalValueOfText(digits, 9), 123456789);
  const char withZero[] = {'4', '2', '\0', '7', '7'};
  EXPECT_EQ(DecimalValueOfText(withZero, sizeof withZero), 42);
  const char spacesOnly[] = {' ', ' ', ' ', '5'};
  EXPECT_EQ(DecimalValueOfText(spacesOnly, 3), 0);
  const char signOnly[] = {'-', '5'};
  EXPECT_EQ(DecimalValueOfText(signOnly, 1), 0);
}

}  // namespace
