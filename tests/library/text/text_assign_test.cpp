// TextBuffer's assignment, concatenation and comparison.
#include "text/text_buffer.h"

#include "support/text_buffer_inspector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Inspect = TextBufferInspector;

// A default buffer (256-byte block) holding `text`, or a buffer without a block.
class Assignment : public testing::Test {
 protected:
  // ASSERT_EQ returns from the function it stands in, so a failure here ends Hold and not the
  // calling test, which runs on with the buffer as it is. The macro also needs a void function,
  // which is why the buffer is passed in by reference.
  static void Hold(TextBuffer& buffer, const std::string& text) {
    ASSERT_EQ(buffer.Assign(text.c_str()), 0);
  }
};

TEST_F(Assignment, AssignGrowsOnlyWhenTheTextDoesNotFit) {
  TextBuffer buffer;
  EXPECT_EQ(buffer.Assign("abc"), 0);
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  std::string text300(300, 'q');
  EXPECT_EQ(buffer.Assign(text300.c_str()), 0);
  EXPECT_EQ(Inspect::Capacity(buffer), 620);  // a reservation of 556 plus the slack of 64
  EXPECT_EQ(buffer.CStr(), text300);

  // Without a block there is nothing to enlarge, so the same 300 characters get the bare
  // reservation, 300 + 256 = 556. The slack of 64 appears above, where an existing block has to
  // grow.
  TextBuffer fresh("");
  EXPECT_EQ(fresh.Assign(text300.c_str()), 0);
  EXPECT_EQ(Inspect::Capacity(fresh), 556);
}

TEST_F(Assignment, NothingToAssignClearsOnlyTheFirstByte) {
  for (const char* nothing : {static_cast<const char*>(nullptr), ""}) {
    TextBuffer buffer;
    Hold(buffer, "abc");
    EXPECT_EQ(buffer.Assign(nothing), 0);
    EXPECT_STREQ(buffer.CStr(), "");
    EXPECT_EQ(Inspect::Capacity(buffer), 256);
    // The literal needs its explicit length because it holds zero bytes. Only the first byte of
    // "abc" is cleared, so code that reads past the terminator still finds the old 'b' and 'c'.
    EXPECT_EQ(Inspect::Block(buffer).substr(0, 4), std::string("\0bc\0", 4));

    TextBuffer fresh("");
    EXPECT_EQ(fresh.Assign(nothing), 0);
    EXPECT_TRUE(Inspect::HasNoBlock(fresh));
  }
}

TEST_F(Assignment, AssignTextOfNothingWipesTheWholeBlock) {
  for (const char* nothing : {static_cast<const char*>(nullptr), ""}) {
    TextBuffer buffer;
    Hold(buffer, "abc");
    // Non-zero filler makes the wipe visible: without it, bytes that were already zero would
    // satisfy the check below even if AssignText cleared no more than the old text.
    Inspect::FillSpare(buffer, 'x');
    EXPECT_EQ(&buffer.AssignText(nothing), &buffer);
    EXPECT_EQ(Inspect::Capacity(buffer), 256);
    EXPECT_EQ(Inspect::Block(buffer), std::string(256, '\0'));
  }
}

TEST_F(Assignment, AssignTextOfItsOwnTextChangesNothing) {
  TextBuffer buffer;
  Hold(buffer, "abc");
  buffer.AssignText(buffer.CStr());
  EXPECT_STREQ(buffer.CStr(), "abc");
}

TEST_F(Assignment, AssignOfATailOfItsOwnText) {
  TextBuffer buffer;
  Hold(buffer, "abcdef");
  // The source lies inside the destination, so the copy runs over overlapping memory. "abcdef"
  // from offset 2 gives "cdef", and that from offset 1 gives "def". Clearing the block before
  // copying would destroy the source.
  EXPECT_EQ(buffer.Assign(buffer.CStr() + 2), 0);
  EXPECT_STREQ(buffer.CStr(), "cdef");
  buffer.AssignText(buffer.CStr() + 1);
  EXPECT_STREQ(buffer.CStr(), "def");
}

// Slots 4 and 5 are the same operation: one reached with a const source, one with a non-const.
TEST_F(Assignment, AssignFromThroughEitherSlot) {
  TextBuffer source("hello");
  // A const reference to the same object makes overload resolution pick the const overload;
  // passing source itself picks the non-const one.
  const TextBuffer& constSource = source;
  TextBuffer viaSlot4("");
  TextBuffer viaSlot5("");
  EXPECT_EQ(viaSlot4.AssignFrom(constSource), 0);
  EXPECT_EQ(viaSlot5.AssignFrom(source), 0);
  for (const TextBuffer* target : {&viaSlot4, &viaSlot5}) {
    EXPECT_STREQ(target->CStr(), "hello");
    // 261 is the length 5 plus 256, and the differing handles show that the text was copied and
    // the block not shared.
    EXPECT_EQ(Inspect::Capacity(*target), 261);
    EXPECT_NE(Inspect::Memory(*target), Inspect::Memory(source));
  }
  // An empty source empties the text and keeps the block.
  TextBuffer empty("");
  EXPECT_EQ(viaSlot5.AssignFrom(empty), 0);
  EXPECT_STREQ(viaSlot5.CStr(), "");
  EXPECT_EQ(Inspect::Capacity(viaSlot5), 261);
  // And itself: the text onto itself.
  EXPECT_EQ(source.AssignFrom(source), 0);
  EXPECT_STREQ(source.CStr(), "hello");
}

TEST_F(Assignment, AssignBuffer) {
  TextBuffer buffer;
  Hold(buffer, "abc");
  // Kept for the check further down: assigning a buffer that has no block must empty the text in
  // place, under the same memory handle.
  HGLOBAL memory = Inspect::Memory(buffer);
  EXPECT_EQ(&buffer.AssignBuffer(buffer), &buffer);
  EXPECT_STREQ(buffer.CStr(), "abc");

  TextBuffer first("");
  TextBuffer second("");
  // Neither side has a block, and none may be allocated just to store an empty text.
  first.AssignBuffer(second);
  EXPECT_TRUE(Inspect::HasNoBlock(first));

  buffer.AssignBuffer(first);
  EXPECT_STREQ(buffer.CStr(), "");
  EXPECT_EQ(Inspect::Memory(buffer), memory);

  TextBuffer source("xyz");
  first.AssignBuffer(source);
  EXPECT_STREQ(first.CStr(), "xyz");
  EXPECT_NE(Inspect::Memory(first), Inspect::Memory(source));
}

TEST_F(Assignment, Characters) {
  TextBuffer buffer;
  Hold(buffer, "ab");
  EXPECT_EQ(&buffer.AppendChar('x'), &buffer);
  EXPECT_STREQ(buffer.CStr(), "abx");
  // A zero character has no place in a terminated text, so appending it changes nothing.
  // AssignChar('\0') further down differs: it empties the text and keeps the block.
  buffer.AppendChar('\0');
  EXPECT_STREQ(buffer.CStr(), "abx");
  buffer.AppendChar('\xE9');
  EXPECT_STREQ(buffer.CStr(), "abx\xE9");
  EXPECT_EQ(&buffer.AssignChar('q'), &buffer);
  EXPECT_STREQ(buffer.CStr(), "q");
  buffer.AssignChar('\0');
  EXPECT_STREQ(buffer.CStr(), "");
  EXPECT_EQ(Inspect::Capacity(buffer), 256);

  TextBuffer fresh("");
  fresh.AppendChar('\0');
  fresh.AssignChar('\0');
  EXPECT_TRUE(Inspect::HasNoBlock(fresh));
}

TEST_F(Assignment, AppendReservesTheJoinedLengthPlusTwo) {
  TextBuffer grows;
  Hold(grows, std::string(250, 'a'));
  EXPECT_EQ(grows.Append("0123456789"), 0);
  EXPECT_EQ(Inspect::Capacity(grows), 326);  // a reservation of 262 plus 64
  EXPECT_EQ(grows.CStr(), std::string(250, 'a') + "0123456789");

  // This is the exact boundary: 250 + 4 + 2 = 256 still fits the block, whereas the ten characters
  // above need 262 and make it grow.
  TextBuffer fits;
  Hold(fits, std::string(250, 'a'));
  EXPECT_EQ(fits.Append("wxyz"), 0);
  EXPECT_EQ(Inspect::Capacity(fits), 256);
  EXPECT_EQ(fits.CStr(), std::string(250, 'a') + "wxyz");

  TextBuffer fresh("");
  EXPECT_EQ(fresh.Append(""), 0);
  EXPECT_EQ(fresh.Append(nullptr), 0);
  EXPECT_TRUE(Inspect::HasNoBlock(fresh));
  // Null and empty arguments leave the text alone and still return the buffer, so the chain goes
  // on. The first append needs just 2 + 2 bytes, yet the new block has 256.
  fresh.AppendText("ab").AppendText(nullptr).AppendText("").AppendText("cd");
  EXPECT_STREQ(fresh.CStr(), "abcd");
  EXPECT_EQ(Inspect::Capacity(fresh), 256);
}

TEST_F(Assignment, AppendBuffer) {
  TextBuffer buffer("ab");
  TextBuffer tail("cd");
  TextBuffer empty("");
  EXPECT_EQ(&buffer.AppendBuffer(tail).AppendBuffer(empty), &buffer);
  EXPECT_STREQ(buffer.CStr(), "abcd");
  EXPECT_STREQ(tail.CStr(), "cd");
}

// Texts that lie in the buffer's own block, where growing may move the block under them.
TEST_F(Assignment, AppendingItsOwnText) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(TextBuffer&)> append;
    std::string after;
  };
  // 250 characters fit the 256-byte block, but doubled they need 250 + 250 + 2 = 502, so the block
  // must grow while the argument points into it. That pointer is taken before the growth; if the
  // block moves, the source has to be found again by its offset.
  const std::string long250(250, 'k');
  // The short texts fail in another way: the first byte appended to "abc" lands at offset 3, on
  // the terminator that also ends the source. The source length must be fixed before copying, or
  // the copy would run after its own output.
  const Case cases[] = {
      {"AppendBufferItself", "abc", [](TextBuffer& b) { b.AppendBuffer(b); }, "abcabc"},
      {"AppendItsText", "abc", [](TextBuffer& b) { b.Append(b.CStr()); }, "abcabc"},
      {"AppendItsTail", "abcdef", [](TextBuffer& b) { b.AppendText(b.CStr() + 4); }, "abcdefef"},
      {"AppendItselfWhileGrowing", long250, [](TextBuffer& b) { b.AppendBuffer(b); },
       long250 + long250},
      {"AppendTailWhileGrowing", long250 + "tail",
       [](TextBuffer& b) { b.AppendText(b.CStr() + 2); },
       long250 + "tail" + long250.substr(2) + "tail"},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    Hold(buffer, c.text);
    c.append(buffer);
    EXPECT_EQ(buffer.CStr(), c.after) << c.name;
  }
}

TEST_F(Assignment, AssignConcat) {
  struct Case {
    const char* first;
    const char* second;
    const char* after;
  };
  const Case cases[] = {
      {nullptr, nullptr, ""}, {"", "", ""},         {"ab", nullptr, "ab"},
      {nullptr, "cd", "cd"},  {"ab", "cd", "abcd"}, {"", "cd", "cd"},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    // The old text must not show through: with two null arguments the result is "" and not "old".
    Hold(buffer, "old");
    EXPECT_EQ(buffer.AssignConcat(c.first, c.second), 0);
    EXPECT_STREQ(buffer.CStr(), c.after);
    EXPECT_EQ(Inspect::Capacity(buffer), 256);
  }
  TextBuffer fresh("");
  EXPECT_EQ(fresh.AssignConcat(nullptr, ""), 0);
  EXPECT_TRUE(Inspect::HasNoBlock(fresh));
  std::string half(200, 'h');
  // The joined length plus two is 200 + 200 + 2 = 402, with no slack because the buffer had no
  // block before.
  EXPECT_EQ(fresh.AssignConcat(half.c_str(), half.c_str()), 0);
  EXPECT_EQ(Inspect::Capacity(fresh), 402);
  EXPECT_EQ(fresh.CStr(), half + half);
}

TEST_F(Assignment, AssignConcatOfItsOwnText) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(TextBuffer&)> concat;
    std::string after;
  };
  const std::string long250(250, 'k');
  // Traced for TailThenWhole: writing "ZW" to the start first turns the block into "ZWZW", so the
  // second text is lost. Writing "XYZW" at offset 2 first gives "XYXYZW", so the tail at offset 2
  // is lost. The result has to be built from a copy of at least one source.
  const Case cases[] = {
      // Writing the first text would overwrite the second, whichever is copied first.
      {"TailThenWhole", "XYZW", [](TextBuffer& b) { b.AssignConcat(b.CStr() + 2, b.CStr()); },
       "ZWXYZW"},
      {"WholeThenTail", "XYZW", [](TextBuffer& b) { b.AssignConcat(b.CStr(), b.CStr() + 1); },
       "XYZWYZW"},
      {"OwnAndOutside", "abc", [](TextBuffer& b) { b.AssignConcat("<", b.CStr()); }, "<abc"},
      {"WhileGrowing", long250, [](TextBuffer& b) { b.AssignConcat(b.CStr(), b.CStr()); },
       long250 + long250},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    Hold(buffer, c.text);
    c.concat(buffer);
    EXPECT_EQ(buffer.CStr(), c.after) << c.name;
  }
}

TEST(TextBufferComparison, ByUnsignedBytes) {
  struct Case {
    const char* left;
    const char* right;
    int expected;
  };
  // The results are exactly -1, 0 or 1, not just a sign. The pair 0x7F and 0x80 tells the byte
  // types apart: as signed chars they are 127 and -128, and the order would flip.
  const Case cases[] = {
      {"abd", "abc", 1}, {"ab", "abc", -1},   {"abc", "abc", 0},  {"", "", 0},
      {"", "a", -1},     {"\xE9xyz", "z", 1}, {"ABC", "abc", -1}, {"\x7F", "\x80", -1},
  };
  for (const Case& c : cases) {
    TextBuffer left(c.left);
    TextBuffer right(c.right);
    EXPECT_EQ(left.Compare(c.right), c.expected) << c.left << " / " << c.right;
    EXPECT_EQ(left.CompareBuffer(right), c.expected) << c.left << " / " << c.right;
  }
  TextBuffer empty("");
  // A null argument compares as an empty text.
  EXPECT_EQ(empty.Compare(nullptr), 0);
}

TEST(TextBufferComparison, NoCaseFoldsOnlyAToZ) {
  struct Case {
    const char* left;
    const char* right;
    int expected;
  };
  // The underscore (0x5F) lies between 'A' (0x41) and 'a' (0x61), so its -1 against both shows
  // that letters are folded to lower case; folding to upper would give 1. The bytes 0xC9 and 0xE9
  // stay different because folding stops at ASCII.
  const Case cases[] = {
      {"ABC", "abc", 0}, {"abc", "ABD", -1},   {"Abd", "abC", 1}, {"_", "A", -1}, {"_", "a", -1},
      {"[", "a", -1},    {"\xC9", "\xE9", -1}, {"ab", "ABC", -1}, {"", "", 0},
  };
  for (const Case& c : cases) {
    TextBuffer left(c.left);
    EXPECT_EQ(left.CompareNoCase(c.right), c.expected) << c.left << " / " << c.right;
  }
}

}  // namespace
