// TextBuffer's extraction into new buffers, search, trimming and case.
#include "text/text_buffer.h"

#include "support/case_name.h"
#include "support/text_buffer_inspector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Inspect = TextBufferInspector;

// One extraction and the part it must give. The callable takes the source as const, so a single
// test body can run different member functions with their arguments already bound.
struct ExtractionCase {
  const char* name;
  const char* text;
  std::function<TextBuffer(const TextBuffer&)> extract;
  const char* part;
};

class Extraction : public testing::TestWithParam<ExtractionCase> {};

// The part is a new buffer with a block of its own of its length plus 256 bytes, or none when it
// is empty; the source is left as it was.
TEST_P(Extraction, GivesTheNewBufferAndLeavesTheSource) {
  const ExtractionCase& c = GetParam();
  TextBuffer source(c.text);
  TextBuffer part = c.extract(source);
  EXPECT_STREQ(part.CStr(), c.part);
  std::size_t length = std::string(c.part).size();
  if (length == 0) {
    EXPECT_TRUE(Inspect::HasNoBlock(part));
  } else {
    // A part of "cde" gets 3 + 256 = 259 bytes. The differing handles below prove that it does not
    // point into the source's block.
    EXPECT_EQ(Inspect::Capacity(part), static_cast<int>(length) + 256);
    EXPECT_NE(Inspect::Memory(part), Inspect::Memory(source));
  }
  EXPECT_EQ(part.GetResourceInstance(), nullptr);
  EXPECT_STREQ(source.CStr(), c.text);
}

// The arguments are captured by value because the lambda runs long after this function has
// returned; capturing by reference would leave it with dead parameters.
std::function<TextBuffer(const TextBuffer&)> Middle(int start, int count) {
  return [=](const TextBuffer& b) { return b.Middle(start, count); };
}
std::function<TextBuffer(const TextBuffer&)> Left(int count) {
  return [=](const TextBuffer& b) { return b.LeftPart(count); };
}
std::function<TextBuffer(const TextBuffer&)> Right(int count) {
  return [=](const TextBuffer& b) { return b.RightPart(count); };
}
// Only the pointer is copied, not the characters, so the set must outlive the test run. The string
// literals passed below do.
std::function<TextBuffer(const TextBuffer&)> RunIn(const char* set) {
  return [=](const TextBuffer& b) { return b.LeadingRunIn(set); };
}
std::function<TextBuffer(const TextBuffer&)> RunNotIn(const char* set) {
  return [=](const TextBuffer& b) { return b.LeadingRunNotIn(set); };
}

// A count of -1 means up to the end, while other negative counts give nothing. A start below zero
// becomes 0 without shortening the count, so Middle(-3, 2) is "ab". With start 1 and count
// 0x7FFFFFFF the sum would overflow an int, so the count has to be limited by what remains, here
// 6. An empty set matches no character: RunIn stops at once and RunNotIn takes the whole text.
INSTANTIATE_TEST_SUITE_P(
    TextBuffer, Extraction,
    testing::Values(ExtractionCase{"Middle2For3", "abcdefg", Middle(2, 3), "cde"},
                    ExtractionCase{"Middle2ToEnd", "abcdefg", Middle(2, -1), "cdefg"},
                    ExtractionCase{"MiddlePastTheEnd", "abcdefg", Middle(5, 10), "fg"},
                    ExtractionCase{"MiddleAtTheEnd", "abcdefg", Middle(7, -1), ""},
                    ExtractionCase{"MiddleOfNothing", "abcdefg", Middle(3, 0), ""},
                    ExtractionCase{"MiddleHugeCount", "abcdefg", Middle(1, 0x7FFFFFFF), "bcdefg"},
                    // Arguments outside the text are brought to it.
                    ExtractionCase{"MiddleStartBelowZero", "abcdefg", Middle(-3, 2), "ab"},
                    ExtractionCase{"MiddleStartPastTheEnd", "abcdefg", Middle(50, 2), ""},
                    ExtractionCase{"MiddleStartPastTheEndToEnd", "abcdefg", Middle(50, -1), ""},
                    ExtractionCase{"MiddleCountBelowMinusOne", "abcdefg", Middle(2, -5), ""},
                    ExtractionCase{"MiddleOfEmpty", "", Middle(0, 4), ""},
                    ExtractionCase{"Left3", "abcdef", Left(3), "abc"},
                    ExtractionCase{"Left10", "abcdef", Left(10), "abcdef"},
                    ExtractionCase{"Left0", "abcdef", Left(0), ""},
                    ExtractionCase{"LeftBelowZero", "abcdef", Left(-2), ""},
                    ExtractionCase{"LeftOfEmpty", "", Left(3), ""},
                    ExtractionCase{"Right2", "abcdef", Right(2), "ef"},
                    ExtractionCase{"Right6", "abcdef", Right(6), "abcdef"},
                    ExtractionCase{"Right10", "abcdef", Right(10), "abcdef"},
                    ExtractionCase{"Right0", "abcdef", Right(0), ""},
                    ExtractionCase{"RightBelowZero", "abcdef", Right(-1), ""},
                    ExtractionCase{"RightOfEmpty", "", Right(2), ""},
                    ExtractionCase{"RunOfDigits", "123-45", RunIn("0123456789"), "123"},
                    ExtractionCase{"NoRunOfDigits", "x1", RunIn("0123456789"), ""},
                    ExtractionCase{"RunInEmptySet", "abc", RunIn(""), ""},
                    ExtractionCase{"RunBeforeSpace", "ab cd", RunNotIn(" "), "ab"},
                    ExtractionCase{"RunWithoutSpace", "abcd", RunNotIn(" "), "abcd"},
                    ExtractionCase{"RunNotInEmptySet", "abcd", RunNotIn(""), "abcd"},
                    ExtractionCase{"RunOfEmpty", "", RunNotIn(" "), ""}),
    CaseName());

TEST(TextBufferSplit, KeepsTheFirstWordAndReturnsTheRest) {
  struct Case {
    const char* text;
    const char* kept;
    const char* rest;
  };
  // The whole run of white space after the first word is dropped, so "copy" and "a.txt b.txt" lose
  // both spaces between them, but white space later in the rest stays, as in "b ". A text that
  // begins with a space is not split at all: it is kept whole and the rest is empty.
  const Case cases[] = {
      {"copy  a.txt b.txt", "copy", "a.txt b.txt"},
      {"word", "word", ""},
      {"a\t\r\nb ", "a", "b "},
      {" lead", " lead", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    buffer.Assign(c.text);
    TextBuffer rest = buffer.SplitFirstWord();
    EXPECT_STREQ(buffer.CStr(), c.kept) << c.text;
    EXPECT_STREQ(rest.CStr(), c.rest) << c.text;
  }
}

TEST(TextBufferSplit, ShrinksTheBlockToTheWordPlus64) {
  TextBuffer buffer;
  buffer.Assign("ab cd");
  TextBuffer rest = buffer.SplitFirstWord();
  EXPECT_STREQ(buffer.CStr(), "ab");
  // The two blocks are sized by different rules: the kept word shrinks to 2 + 64 = 66, while the
  // rest is a new buffer of 2 + 256 = 258.
  EXPECT_EQ(Inspect::Capacity(buffer), 66);
  EXPECT_STREQ(rest.CStr(), "cd");
  EXPECT_EQ(Inspect::Capacity(rest), 258);
}

TEST(TextBufferCase, ConvertsOnlyAsciiLettersInPlace) {
  // The bytes 0xE9 and 0xC9 would be a case pair in a Latin code page; they must come through both
  // conversions unchanged.
  TextBuffer buffer("abc_Xyz\xE9\xC9");
  EXPECT_EQ(buffer.ToUpper(), buffer.CStr());
  EXPECT_STREQ(buffer.CStr(), "ABC_XYZ\xE9\xC9");
  EXPECT_EQ(buffer.ToLower(), buffer.CStr());
  EXPECT_STREQ(buffer.CStr(), "abc_xyz\xE9\xC9");

  // A buffer without a block hands out the shared empty text. These calls must return it without
  // writing to it, since other buffers without a block rely on the same bytes.
  TextBuffer empty("");
  EXPECT_EQ(empty.ToUpper(), TextBuffer::sharedEmptyText);
  EXPECT_EQ(empty.Reverse(), TextBuffer::sharedEmptyText);
  EXPECT_STREQ(empty.CStr(), "");
}

TEST(TextBufferCase, ReverseKeepsTheTerminatorInPlace) {
  // Odd, even and single lengths cover the middle of the swap. If the terminator took part, "abc"
  // would come out with the zero first and read as an empty text.
  for (const auto& [text, reversed] :
       {std::pair<const char*, const char*>{"abc", "cba"}, {"ab", "ba"}, {"a", "a"}}) {
    TextBuffer buffer(text);
    EXPECT_EQ(buffer.Reverse(), buffer.CStr());
    EXPECT_STREQ(buffer.CStr(), reversed);
  }
}

// One trim and the text it must leave. The callable takes a mutable buffer because trims work in
// place.
struct TrimCase {
  const char* name;
  const char* text;
  std::function<void(TextBuffer&)> trim;
  const char* after;
};

class Trim : public testing::TestWithParam<TrimCase> {};

// Trims change the text, never the block.
TEST_P(Trim, LeavesTheTextAndTheBlock) {
  const TrimCase& c = GetParam();
  // The default constructor gives the 256-byte block that the capacity check relies on.
  // Constructing from the text would size the block by its length instead.
  TextBuffer buffer;
  buffer.Assign(c.text);
  HGLOBAL memory = Inspect::Memory(buffer);
  c.trim(buffer);
  EXPECT_STREQ(buffer.CStr(), c.after);
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  EXPECT_EQ(Inspect::Memory(buffer), memory);
}

// White space includes \v and \f but not the byte 0xA0. Trimming the zero character must do
// nothing, or the walk could take the terminator for a match. Trimming at the start moves the
// remaining text down to the beginning of the block, so "007" becomes "7" under the same handle.
INSTANTIATE_TEST_SUITE_P(
    TextBuffer, Trim,
    testing::Values(
        TrimCase{"EndWhiteSpace", "ab \t\r\n", [](TextBuffer& b) { b.TrimEnd(); }, "ab"},
        TrimCase{"EndAllSpaces", "   ", [](TextBuffer& b) { b.TrimEnd(); }, ""},
        TrimCase{"EndInnerSpace", "a b", [](TextBuffer& b) { b.TrimEnd(); }, "a b"},
        TrimCase{"EndNoBreakSpace", "a\xA0", [](TextBuffer& b) { b.TrimEnd(); }, "a\xA0"},
        TrimCase{"EndVerticalTabAndFormFeed", "a\v\f", [](TextBuffer& b) { b.TrimEnd(); }, "a"},
        TrimCase{"EndChar", "abxx", [](TextBuffer& b) { b.TrimEndChar('x'); }, "ab"},
        TrimCase{"EndCharOnlyAtTheEnd", "xxab", [](TextBuffer& b) { b.TrimEndChar('x'); }, "xxab"},
        TrimCase{"EndCharZero", "ab", [](TextBuffer& b) { b.TrimEndChar('\0'); }, "ab"},
        TrimCase{"EndSet", "end.,.", [](TextBuffer& b) { b.TrimEndSet(".,"); }, "end"},
        TrimCase{"EndEmptySet", "end.", [](TextBuffer& b) { b.TrimEndSet(""); }, "end."},
        TrimCase{"StartSet", "007", [](TextBuffer& b) { b.TrimStartSet("0"); }, "7"},
        TrimCase{"StartSetAll", "000", [](TextBuffer& b) { b.TrimStartSet("0"); }, ""},
        TrimCase{"StartEmptySet", "007", [](TextBuffer& b) { b.TrimStartSet(""); }, "007"},
        TrimCase{"StartChar", "--x-", [](TextBuffer& b) { b.TrimStartChar('-'); }, "x-"},
        TrimCase{"StartCharZero", "ab", [](TextBuffer& b) { b.TrimStartChar('\0'); }, "ab"},
        TrimCase{"StartWhiteSpace", " \t ab ", [](TextBuffer& b) { b.TrimStart(); }, "ab "},
        TrimCase{"StartNothing", "ab", [](TextBuffer& b) { b.TrimStart(); }, "ab"}),
    CaseName());

TEST(TextBufferTrim, EmptyTextsStayAsTheyAre) {
  TextBuffer empty("");
  empty.TrimEnd();
  empty.TrimEndChar('x');
  empty.TrimEndSet("x");
  empty.TrimStart();
  empty.TrimStartChar('\0');
  empty.TrimStartSet("x");
  EXPECT_TRUE(Inspect::HasNoBlock(empty));
  // Without a block, a trim that wrote its terminator anyway would hit the shared empty text, so
  // that byte is checked as well.
  EXPECT_EQ(TextBuffer::sharedEmptyText[0], '\0');
}

TEST(TextBufferSearch, GivesByteIndexesOrMinusOne) {
  TextBuffer text("abcabc");
  TextBuffer empty("");
  EXPECT_EQ(text.FindChar('c'), 2);
  EXPECT_EQ(text.IndexOfChar('c'), 2);
  EXPECT_EQ(text.FindLast('c'), 5);
  EXPECT_EQ(text.FindChar('z'), -1);
  EXPECT_EQ(text.FindLast('z'), -1);
  // Searching for the zero character finds the terminator, whose index equals the length, 6.
  EXPECT_EQ(text.FindChar('\0'), 6);
  EXPECT_EQ(text.FindLast('\0'), 6);
  // The two searches differ on a buffer without a block: FindChar gives up with -1, while FindLast
  // still finds the terminator at 0. Callers cannot swap one for the other here.
  EXPECT_EQ(empty.FindChar('\0'), -1);
  EXPECT_EQ(empty.FindLast('\0'), 0);

  TextBuffer accented("abc\xE9z");
  // 0xE9 is negative where char is signed, and the search must still match it as the same byte.
  EXPECT_EQ(accented.FindChar('\xE9'), 3);

  TextBuffer repeated("abcdcd");
  EXPECT_EQ(repeated.Find("cd"), 2);
  EXPECT_EQ(repeated.Find("ce"), -1);
  // An empty needle counts as not found, unlike strstr, which would report a match at the start.
  EXPECT_EQ(repeated.Find(""), -1);
  EXPECT_EQ(repeated.Find(nullptr), -1);
  EXPECT_EQ(empty.Find("a"), -1);

  TextBuffer needle("cd");
  EXPECT_EQ(repeated.FindBuffer(needle), 2);
  EXPECT_EQ(repeated.IndexOfBuffer(needle), 2);
  EXPECT_EQ(repeated.FindBuffer(empty), -1);
  EXPECT_EQ(empty.FindBuffer(needle), -1);
  EXPECT_EQ(empty.FindBuffer(empty), -1);

  TextBuffer any("abcx");
  // The position in the text decides, not the order in the set: 'c' at 2 comes before 'x' at 3,
  // although 'x' is listed first.
  EXPECT_EQ(any.FindAny("xc"), 2);
  EXPECT_EQ(any.FindAny(""), -1);
  EXPECT_EQ(empty.FindAny("a"), -1);
}

}  // namespace
