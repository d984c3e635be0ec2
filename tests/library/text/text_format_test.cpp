// TextBuffer's formatting: the length estimate and formatting straight into the block.
#include "text/format_estimate.h"
#include "text/text_buffer.h"

#include "support/text_buffer_inspector.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace {

using Inspect = TextBufferInspector;

int Estimate(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int estimate = EstimateFormattedLength(format, arguments);
  va_end(arguments);
  return estimate;
}

void Format(TextBuffer& buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  buffer.FormatV(format, arguments);
  va_end(arguments);
}

const wchar_t kSevenWide[] = L"seven!!";

TEST(TextBufferFormatEstimate, CountsEachConversion) {
  struct Case {
    const char* format;
    int estimate;
  };
  // Each format is estimated with the arguments given for it below.
  const Case cases[] = {
      {"100%%", 4}, {"%d items", 38}, {"%#x", 34}, {"%5.2f", 128}, {"%s", 5},        {"%10s", 10},
      {"%.3s", 3},  {"%s", 1},        {"%c", 2},   {"%*d", 40},    {"%-40.10d", 50}, {"%ld", 32},
      {"%lf", 128}, {"%ls", 7},       {"%n", 0},   {"%E %s", 131}, {"abc%", 3},      {"abc%-", 3},
  };
  int written = 0;
  const int values[] = {
      Estimate(cases[0].format),
      Estimate(cases[1].format, 5),
      Estimate(cases[2].format, 255),
      Estimate(cases[3].format, 1.5),
      Estimate(cases[4].format, "hello"),
      Estimate(cases[5].format, "hello"),
      Estimate(cases[6].format, "hello"),
      Estimate(cases[7].format, static_cast<const char*>(nullptr)),
      Estimate(cases[8].format, 'x'),
      Estimate(cases[9].format, 40, 7),
      Estimate(cases[10].format, 5),
      Estimate(cases[11].format, 5L),
      Estimate(cases[12].format, 1.5),
      Estimate(cases[13].format, kSevenWide),
      Estimate(cases[14].format, &written),
      Estimate(cases[15].format, 2.5, "ab"),
      Estimate(cases[16].format),
      Estimate(cases[17].format),
  };
  static_assert(sizeof values / sizeof values[0] == sizeof cases / sizeof cases[0], "one each");
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(values[i], cases[i].estimate) << cases[i].format;
  }
}

TEST(TextBufferFormatEstimate, ArgumentsStayInStepAcrossConversions) {
  // The text is measured from the argument after those the earlier conversions consume.
  EXPECT_EQ(Estimate("%*d|%.*s|%s", 40, 7, 2, "hello", "abc"), 40 + 1 + 2 + 1 + 3);
  EXPECT_EQ(
      Estimate("%c%p%n%s", 'x', static_cast<void*>(nullptr), static_cast<int*>(nullptr), "hello"),
      2 + 32 + 0 + 5);
  EXPECT_EQ(Estimate("%hs|%hc|%lc", "abcd", 'a', 'b'), 4 + 1 + 2 + 1 + 2);
}

TEST(TextBufferFormatEstimate, WidthAndPrecisionFromArgumentsBelowZero) {
  // A negative width is a left-adjusted width of its magnitude; a negative precision is none.
  EXPECT_EQ(Estimate("%*d", -40, 7), 40);
  EXPECT_EQ(Estimate("%.*s", -1, "hello"), 5);
}

TEST(TextBufferFormatEstimate, HugeWidthsDoNotOverflow) {
  int estimate = Estimate("%2147483647d%2147483647d%99999999999s", 1, 2, "x");
  EXPECT_GT(estimate, 0);
  EXPECT_LT(estimate, 0x7FFFFFFF);
}

// After a conversion or size prefix the estimate does not know, it cannot tell how many
// arguments the formatter takes, so it reads none. Each first argument here is a small number
// that a walk out of step would take for the address of the text of the %s and measure, which
// fails (on the host it faults).
TEST(TextBufferFormatEstimate, UnknownConversionsStopTheArgumentWalk) {
  const std::int64_t notAnAddress = 0x10;
  const char* tail = "tail-of-some-length";
  EXPECT_EQ(Estimate("%I64d%s", notAnAddress, tail), 3 + 1);
  EXPECT_EQ(Estimate("%lld%s", notAnAddress, tail), 1 + 1);
  EXPECT_EQ(Estimate("%zu%s", static_cast<std::size_t>(0x10), tail), 1 + 1);
  EXPECT_EQ(Estimate("%jd%s", static_cast<std::intmax_t>(0x10), tail), 1 + 1);
  EXPECT_EQ(Estimate("%hhd%s", 0x10, tail), 1 + 1);
  EXPECT_EQ(Estimate("%q%s", 0x10, tail), 1);
  EXPECT_EQ(Estimate("%Lf%s", 1.0L, tail), 128 + 1);
  EXPECT_EQ(Estimate("%a%*d", 1.0, 0x10, 7), 32);
}

TEST(TextBufferFormat, NullFormatChangesNothing) {
  TextBuffer buffer;
  buffer.Assign("abc");
  Format(buffer, nullptr);
  EXPECT_STREQ(buffer.CStr(), "abc");
  EXPECT_EQ(Inspect::Capacity(buffer), 256);

  TextBuffer fresh("");
  Format(fresh, nullptr);
  EXPECT_TRUE(Inspect::HasNoBlock(fresh));
}

TEST(TextBufferFormat, FormatsIntoTheBlockAndShrinksIt) {
  TextBuffer buffer;
  buffer.Assign("old text");
  Format(buffer, "abc");
  EXPECT_STREQ(buffer.CStr(), "abc");
  EXPECT_EQ(Inspect::Capacity(buffer), 67);

  Format(buffer, "%d-%s-%c-%5.2f|%-4d|%x", 42, "mid", 'z', 2.5, 7, 255u);
  EXPECT_STREQ(buffer.CStr(), "42-mid-z- 2.50|7   |ff");
}

TEST(TextBufferFormat, LiteralFormatWithoutBlockGetsTheExactSize) {
  std::string literal(300, 'L');
  TextBuffer buffer("");
  Format(buffer, literal.c_str());
  EXPECT_EQ(buffer.CStr(), literal);
  EXPECT_EQ(Inspect::Capacity(buffer), 301);
}

// Texts the estimate falls short of: the block grows and the text is formatted again, whole.
TEST(TextBufferFormat, TextsLongerThanTheEstimateAreComplete) {
  TextBuffer padded("");
  Format(padded, "%300.1s|", "hello");
  EXPECT_EQ(padded.CStr(), std::string(299, ' ') + "h|");

  TextBuffer null("");
  Format(null, "%s%s", static_cast<const char*>(nullptr), std::string(253, 'n').c_str());
  EXPECT_EQ(null.CStr(), "(null)" + std::string(253, 'n'));

  TextBuffer huge("");
  Format(huge, "%f", 1e300);
  std::string text = huge.CStr();
  EXPECT_EQ(text.size(), 301u + 7u);
  EXPECT_EQ(text.substr(0, 1), "1");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
  EXPECT_LT(huge.GetLength(), Inspect::Capacity(huge));
}

TEST(TextBufferFormat, UnknownConversionsStillFormatWhole) {
  std::string tail(300, 't');
  TextBuffer buffer("");
  Format(buffer, "%lld|%s", static_cast<long long>(-5000000000LL), tail.c_str());
  EXPECT_EQ(buffer.CStr(), "-5000000000|" + tail);
  Format(buffer, "%zu|%s", static_cast<std::size_t>(123), tail.c_str());
  EXPECT_EQ(buffer.CStr(), "123|" + tail);
}

// A wide character the "C" locale cannot convert makes the formatter fail (-1) however large the
// block; the block grows only so far, and the text ends inside it.
TEST(TextBufferFormat, FormatterFailureEndsWithATextInsideTheBlock) {
  TextBuffer buffer("");
  Format(buffer, "%ls|%s", L"\x3042", "tail");
  EXPECT_LT(buffer.GetLength(), Inspect::Capacity(buffer));
  EXPECT_LE(Inspect::Capacity(buffer), buffer.GetLength() + 65);
}

TEST(TextBufferFormat, ReplacesTheTextWithoutReadingIt) {
  TextBuffer buffer("previous");
  Format(buffer, "%s", "");
  EXPECT_STREQ(buffer.CStr(), "");
  Format(buffer, "%c", 0);  // the formatter writes a zero first: the text is empty
  EXPECT_STREQ(buffer.CStr(), "");
}

}  // namespace
