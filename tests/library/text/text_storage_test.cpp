// TextBuffer's layout, slot table, constructors, storage policy, raw access and characters.
#include "text/text_buffer.h"

#include "support/case_name.h"
#include "support/text_buffer_inspector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Inspect = TextBufferInspector;

// Fills a default buffer with `text`, keeping its 256-byte block.
void Fill(TextBuffer& buffer, const std::string& text) {
  ASSERT_EQ(buffer.Assign(text.c_str()), 0);
}

TEST(TextBufferLayout, FourFieldsFollowTheTablePointerInOrder) {
  TextBuffer buffer;
  EXPECT_EQ(Inspect::CapacityOffset(buffer), static_cast<std::ptrdiff_t>(sizeof(void*)));
  EXPECT_GT(Inspect::DataOffset(buffer), Inspect::CapacityOffset(buffer));
  EXPECT_GT(Inspect::MemoryOffset(buffer), Inspect::DataOffset(buffer));
  EXPECT_GT(Inspect::ResourceInstanceOffset(buffer), Inspect::MemoryOffset(buffer));
  EXPECT_EQ(sizeof(TextBuffer),
            static_cast<std::size_t>(Inspect::ResourceInstanceOffset(buffer)) + sizeof(HINSTANCE));
}

// Under the Itanium C++ ABI, which GCC uses on both builds, a pointer to a virtual member holds 1
// plus the member's byte offset in the table. The virtual destructor takes the first two entries
// (complete and deleting object), so the table's slot n >= 1 is entry n + 1.
template <typename Member>
int SlotOf(Member member) {
  struct Representation {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(Member) == sizeof(Representation), "Itanium member pointer");
  Representation representation;
  std::memcpy(&representation, &member, sizeof representation);
  if (representation.pointer % 2 != 1) {
    return -1;  // not virtual
  }
  return static_cast<int>((representation.pointer - 1) / sizeof(void*)) - 1;
}

TEST(TextBufferLayout, OperationsSitInTheirSlots) {
  using T = TextBuffer;
  struct Slot {
    const char* name;
    int actual;
    int expected;
  };
#define SLOT(member, expected) \
  { #member, SlotOf(&T::member), expected }
  const Slot slots[] = {
      SLOT(Reserve, 1),
      SLOT(Allocate, 2),
      SLOT(Assign, 3),
      {"AssignFrom(const)", SlotOf(static_cast<int (T::*)(const T&)>(&T::AssignFrom)), 4},
      {"AssignFrom(non-const)", SlotOf(static_cast<int (T::*)(T&)>(&T::AssignFrom)), 5},
      SLOT(Release, 6),
      SLOT(Resize, 7),
      SLOT(Append, 8),
      SLOT(AssignConcat, 9),
      SLOT(FormatV, 10),
      SLOT(GetLength, 11),
      SLOT(Length, 12),
      SLOT(GetAt, 13),
      SLOT(CharAt, 14),
      SLOT(SetAt, 15),
      SLOT(Middle, 16),
      SLOT(GetResourceInstance, 17),
      SLOT(SetResourceInstance, 18),
      SLOT(TextLength, 19),
      SLOT(GetBuffer, 20),
      SLOT(ReleaseBuffer, 21),
      SLOT(SetBufferLength, 22),
      SLOT(Nop, 23),
      SLOT(LeftPart, 24),
      SLOT(RightPart, 25),
      SLOT(AssignChar, 26),
      SLOT(AssignBuffer, 27),
      SLOT(AssignText, 28),
      SLOT(AppendChar, 29),
      SLOT(AppendText, 30),
      SLOT(AppendBuffer, 31),
      SLOT(CompareBuffer, 32),
      SLOT(Compare, 33),
      SLOT(CompareNoCase, 34),
      SLOT(LeadingRunIn, 35),
      SLOT(LeadingRunNotIn, 36),
      SLOT(ToUpper, 37),
      SLOT(ToLower, 38),
      SLOT(Reverse, 39),
      SLOT(TrimEnd, 40),
      SLOT(TrimEndChar, 41),
      SLOT(TrimEndSet, 42),
      SLOT(TrimStartSet, 43),
      SLOT(TrimStartChar, 44),
      SLOT(TrimStart, 45),
      SLOT(SplitFirstWord, 46),
      SLOT(Find, 47),
      SLOT(FindChar, 48),
      SLOT(FindBuffer, 49),
      SLOT(IndexOfChar, 50),
      SLOT(IndexOfBuffer, 51),
      SLOT(FindLast, 52),
      SLOT(FindAny, 53),
      SLOT(LoadFromResource, 54),
      SLOT(IsEmpty, 55),
      SLOT(Empty, 56),
  };
#undef SLOT
  for (const Slot& slot : slots) {
    EXPECT_EQ(slot.actual, slot.expected) << slot.name;
  }
}

struct ConstructionCase {
  const char* name;
  std::function<TextBuffer()> make;
  int capacity;  // 0: without a block
  std::string text;
};

class Construction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(Construction, GivesTheBlockAndText) {
  const ConstructionCase& c = GetParam();
  TextBuffer buffer = c.make();
  EXPECT_EQ(Inspect::Capacity(buffer), c.capacity);
  EXPECT_EQ(buffer.CStr(), c.text);
  EXPECT_EQ(buffer.GetLength(), static_cast<int>(c.text.size()));
  EXPECT_EQ(buffer.IsEmpty(), c.text.empty() ? 1 : 0);
  if (c.capacity == 0) {
    EXPECT_TRUE(Inspect::HasNoBlock(buffer));
    EXPECT_EQ(buffer.CStr(), TextBuffer::sharedEmptyText);
  } else {
    EXPECT_NE(Inspect::Memory(buffer), nullptr);
    // A new block is all zeros beyond the text.
    std::string block = Inspect::Block(buffer);
    EXPECT_EQ(block.find_first_not_of('\0', c.text.size()), std::string::npos);
  }
}

TextBuffer CopyOf(const char* text) {
  TextBuffer source(text);
  return TextBuffer(source);
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, Construction,
    testing::Values(
        ConstructionCase{"Default", [] { return TextBuffer(); }, 256, ""},
        ConstructionCase{"NullText", [] { return TextBuffer(static_cast<const char*>(nullptr)); },
                         0, ""},
        ConstructionCase{"EmptyText", [] { return TextBuffer(""); }, 0, ""},
        ConstructionCase{"TenByteText", [] { return TextBuffer("0123456789"); }, 266, "0123456789"},
        ConstructionCase{"Size100", [] { return TextBuffer(100); }, 256, ""},
        ConstructionCase{"Size1000", [] { return TextBuffer(1000); }, 1000, ""},
        ConstructionCase{"SizeBelowZero", [] { return TextBuffer(-5); }, 256, ""},
        ConstructionCase{"CopyOfEmpty", [] { return CopyOf(""); }, 0, ""},
        ConstructionCase{"CopyOfText", [] { return CopyOf("abc"); }, 259, "abc"}),
    CaseName());

TEST(TextBufferConstruction, CopyTakesTheTextButNotTheResourceModule) {
  TextBuffer source("abc");
  source.SetResourceInstance(reinterpret_cast<HINSTANCE>(0x400000));
  TextBuffer copy(source);
  EXPECT_STREQ(copy.CStr(), "abc");
  EXPECT_NE(Inspect::Memory(copy), Inspect::Memory(source));
  EXPECT_EQ(copy.GetResourceInstance(), nullptr);
  EXPECT_EQ(source.GetResourceInstance(), reinterpret_cast<HINSTANCE>(0x400000));
}

// A buffer owns one block: a fresh one takes the place of the old, which is given back (on the
// host, the test main fails a test that leaves a block behind).
TEST(TextBufferAllocate, FreshBlockReplacesTheBlockHeld) {
  TextBuffer buffer;
  Fill(buffer, "abc");
  EXPECT_EQ(buffer.Allocate(1000), 0);
  EXPECT_EQ(Inspect::Capacity(buffer), 1000);
  EXPECT_STREQ(buffer.CStr(), "");
  EXPECT_EQ(Inspect::Block(buffer), std::string(1000, '\0'));
}

TEST(TextBufferReserve, ChangesNothingWhenTheBlockIsLargeEnough) {
  TextBuffer buffer;
  Fill(buffer, "abc");
  HGLOBAL memory = Inspect::Memory(buffer);
  for (int size : {200, 256, 0, -1}) {
    EXPECT_EQ(buffer.Reserve(size), 0) << size;
    EXPECT_EQ(Inspect::Capacity(buffer), 256) << size;
    EXPECT_EQ(Inspect::Memory(buffer), memory) << size;
  }
}

TEST(TextBufferReserve, RequestOfZeroOrLessAllocatesNothing) {
  TextBuffer buffer("");
  EXPECT_EQ(buffer.Reserve(0), 0);
  EXPECT_EQ(buffer.Reserve(-3), 0);
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
}

TEST(TextBufferReserve, GrowsToTheRequestPlusSlackWithZeroedNewBytes) {
  TextBuffer buffer;
  Fill(buffer, "abc");
  EXPECT_EQ(buffer.Reserve(300), 0);
  EXPECT_EQ(Inspect::Capacity(buffer), 364);
  EXPECT_STREQ(buffer.CStr(), "abc");
  std::string block = Inspect::Block(buffer);
  EXPECT_EQ(block.find_first_not_of('\0', 256), std::string::npos);
}

TEST(TextBufferReserve, FirstBlockIsTheRequestOr256) {
  TextBuffer small("");
  EXPECT_EQ(small.Reserve(10), 0);
  EXPECT_EQ(Inspect::Capacity(small), 256);
  TextBuffer large("");
  EXPECT_EQ(large.Reserve(700), 0);
  EXPECT_EQ(Inspect::Capacity(large), 700);
}

// Blocks of a gigabyte or more are refused in a 32-bit process (and by the host stand-in alike).
// A 64-bit process is given them, so there these cases meet no failure to test.
bool GigabyteBlocksAreRefused() {
#ifdef _WIN32
  return sizeof(void*) == 4;
#else
  return true;
#endif
}

const char kGigabyteBlocksGiven[] = "a 64-bit Windows process is given a gigabyte block";

TEST(TextBufferReserve, RefusedGrowthKeepsTheBlockAndText) {
  if (!GigabyteBlocksAreRefused()) {
    GTEST_SKIP() << kGigabyteBlocksGiven;
  }
  TextBuffer buffer;
  Fill(buffer, "abc");
  HGLOBAL memory = Inspect::Memory(buffer);
  EXPECT_EQ(buffer.Reserve(0x7FFFFF00), TB_ERR_ALLOC_FAILED);
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  EXPECT_EQ(Inspect::Memory(buffer), memory);
  EXPECT_STREQ(buffer.CStr(), "abc");
  // A request too large to be given its slack is refused without a call to the system.
  EXPECT_EQ(buffer.Reserve(0x7FFFFFFF), TB_ERR_ALLOC_FAILED);
  EXPECT_STREQ(buffer.CStr(), "abc");
}

TEST(TextBufferReserve, RefusedFirstBlockLeavesNoBlock) {
  if (!GigabyteBlocksAreRefused()) {
    GTEST_SKIP() << kGigabyteBlocksGiven;
  }
  TextBuffer buffer("");
  EXPECT_EQ(buffer.Reserve(0x40000000), TB_ERR_ALLOC_FAILED);
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
}

TEST(TextBufferRelease, EmptyWipesTheWholeBlockAndKeepsIt) {
  TextBuffer buffer;
  Fill(buffer, "abc");
  Inspect::FillSpare(buffer, 'x');
  buffer.Empty();
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  EXPECT_EQ(Inspect::Block(buffer), std::string(256, '\0'));
}

TEST(TextBufferRelease, FreeingTwiceIsHarmlessAndAFreshBlockFollows) {
  TextBuffer buffer;
  Fill(buffer, "abc");
  buffer.Release(1);
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
  buffer.Release(7);
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
  buffer.Empty();  // nothing to wipe
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
  EXPECT_EQ(buffer.Assign("z"), 0);
  EXPECT_EQ(Inspect::Capacity(buffer), 257);
}

TEST(TextBufferResize, SetsTheExactSize) {
  TextBuffer buffer;
  Fill(buffer, "abc");
  EXPECT_EQ(buffer.Resize(100), 100);
  EXPECT_EQ(Inspect::Capacity(buffer), 100);
  EXPECT_STREQ(buffer.CStr(), "abc");
  EXPECT_EQ(buffer.Resize(1000), 1000);
  EXPECT_EQ(Inspect::Capacity(buffer), 1000);
  EXPECT_STREQ(buffer.CStr(), "abc");
}

TEST(TextBufferResize, WithoutABlockOrToNoBytesIsRefused) {
  TextBuffer empty("");
  EXPECT_EQ(empty.Resize(100), TB_ERR_ALLOC_FAILED);
  EXPECT_TRUE(Inspect::HasNoBlock(empty));

  TextBuffer buffer;
  Fill(buffer, "abc");
  EXPECT_EQ(buffer.Resize(0), TB_ERR_ALLOC_FAILED);
  EXPECT_EQ(buffer.Resize(-4), TB_ERR_ALLOC_FAILED);
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  EXPECT_STREQ(buffer.CStr(), "abc");
}

TEST(TextBufferResize, ToJustTheTextAndItsTerminatorKeepsTheText) {
  TextBuffer buffer;
  Fill(buffer, "abcdef");
  EXPECT_EQ(buffer.Resize(7), 7);
  EXPECT_STREQ(buffer.CStr(), "abcdef");
  EXPECT_EQ(buffer.Resize(6), 6);
  EXPECT_STREQ(buffer.CStr(), "abcde");
}

TEST(TextBufferResize, BelowTheTextCutsItInsideTheBlock) {
  TextBuffer buffer;
  Fill(buffer, "abcdef");
  EXPECT_EQ(buffer.Resize(4), 4);
  EXPECT_EQ(Inspect::Capacity(buffer), 4);
  EXPECT_STREQ(buffer.CStr(), "abc");
}

// Raw access. Each case starts from `text` in a default 256-byte block (or no block), makes one
// call, and checks the block's size and the text.
struct RawAccessCase {
  const char* name;
  bool withBlock;
  std::string text;
  std::function<void(TextBuffer&)> call;
  int capacity;
  std::string after;
};

class RawAccess : public testing::TestWithParam<RawAccessCase> {};

TEST_P(RawAccess, LeavesTheBlockAndText) {
  const RawAccessCase& c = GetParam();
  TextBuffer buffer;
  if (!c.withBlock) {
    buffer.Release(1);
  }
  if (!c.text.empty()) {
    Fill(buffer, c.text);
  }
  c.call(buffer);
  EXPECT_EQ(Inspect::Capacity(buffer), c.capacity);
  EXPECT_EQ(buffer.CStr(), c.after);
}

// Returns the address SetBufferLength gives, and checks that it is the text's.
std::function<void(TextBuffer&)> SetLength(int length) {
  return [length](TextBuffer& buffer) {
    char* address = buffer.SetBufferLength(length);
    EXPECT_EQ(address, buffer.CStr());
  };
}

std::function<void(TextBuffer&)> ReleaseAt(int length) {
  return [length](TextBuffer& buffer) { buffer.ReleaseBuffer(length); };
}

const std::string k200(200, 'm');

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, RawAccess,
    testing::Values(
        RawAccessCase{"GetBufferWriteThenRelease", true, "",
                      [](TextBuffer& buffer) {
                        char* area = buffer.GetBuffer(512);
                        ASSERT_NE(area, nullptr);
                        EXPECT_EQ(Inspect::Capacity(buffer), 576);
                        std::memset(area, 'w', 40);
                        area[40] = '\0';
                        buffer.ReleaseBuffer(-1);
                      },
                      104, std::string(40, 'w')},
        RawAccessCase{"ReleaseKeepsBlockWithLittleSpare", true, k200, ReleaseAt(-1), 256, k200},
        RawAccessCase{"ReleaseCutsAfterShrinking", true, "abcdef", ReleaseAt(3), 70, "abc"},
        RawAccessCase{"ReleaseAtOrPastTheTextKeepsIt", true, "abcdef", ReleaseAt(6), 70, "abcdef"},
        RawAccessCase{"SetLengthCuts", true, "abcdef", SetLength(3), 67, "abc"},
        RawAccessCase{"SetLengthPastTheText", true, "abcdef", SetLength(10), 74, "abcdef"},
        RawAccessCase{"SetLengthGrows", true, "abcdef", SetLength(300), 364, "abcdef"},
        RawAccessCase{"SetLengthOfCapacity", true, "abcdef", SetLength(256), 256, "abcdef"},
        RawAccessCase{"SetLengthMinusOneShrinks", true, "abcdef", SetLength(-1), 70, "abcdef"},
        RawAccessCase{"SetLengthBelowMinusOne", true, "abcdef", SetLength(-7), 256, "abcdef"},
        RawAccessCase{"SetLengthWithoutBlock", false, "", SetLength(5), 256, ""},
        RawAccessCase{"SetLengthZeroWithoutBlock", false, "", SetLength(0), 0, ""},
        RawAccessCase{
            "GetBufferOfNothingWithoutBlock", false, "",
            [](TextBuffer& buffer) { EXPECT_EQ(buffer.GetBuffer(0), TextBuffer::sharedEmptyText); },
            0, ""}),
    CaseName());

TEST(TextBufferRawAccess, RefusedReservationAnswersNull) {
  if (!GigabyteBlocksAreRefused()) {
    GTEST_SKIP() << kGigabyteBlocksGiven;
  }
  TextBuffer buffer;
  Fill(buffer, "abc");
  EXPECT_EQ(buffer.GetBuffer(0x40000000), nullptr);
  EXPECT_EQ(buffer.SetBufferLength(0x40000000), nullptr);
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  EXPECT_STREQ(buffer.CStr(), "abc");

  TextBuffer empty("");
  EXPECT_EQ(empty.GetBuffer(0x40000000), nullptr);
  EXPECT_EQ(empty.SetBufferLength(0x40000000), nullptr);
  EXPECT_TRUE(Inspect::HasNoBlock(empty));
}

TEST(TextBufferCharacters, GetAtInSingleBytes) {
  TextBuffer buffer("abc");
  const std::pair<int, char> cases[] = {{0, 'a'}, {2, 'c'}, {3, '\0'}, {99, '\0'}, {-1, 'a'}};
  for (const auto& [index, expected] : cases) {
    EXPECT_EQ(buffer.GetAt(index), expected) << index;
    EXPECT_EQ(buffer.CharAt(index), expected) << index;
  }
  TextBuffer empty("");
  EXPECT_EQ(empty.GetAt(0), '\0');
  EXPECT_EQ(empty.GetAt(-1), '\0');
}

TEST(TextBufferCharacters, SetAtWritesOnlyInsideTheText) {
  struct Case {
    const char* text;
    int index;
    const char* after;
  };
  const Case cases[] = {
      {"abc", 1, "aZc"},  {"abc", 3, "abc"}, {"abc", 50, "abc"},
      {"abc", -1, "Zbc"}, {"", 0, ""},       {"", -1, ""},
  };
  for (const Case& c : cases) {
    TextBuffer buffer(c.text);
    EXPECT_EQ(buffer.SetAt(c.index, 'Z'), 0);
    EXPECT_STREQ(buffer.CStr(), c.after) << c.text << " " << c.index;
  }
  // A zero stored inside cuts the text there.
  TextBuffer buffer("abc");
  buffer.SetAt(1, '\0');
  EXPECT_STREQ(buffer.CStr(), "a");
  // The shared empty text is never written.
  TextBuffer empty("");
  empty.SetAt(0, 'Z');
  EXPECT_EQ(TextBuffer::sharedEmptyText[0], '\0');
}

TEST(TextBufferAccessors, LengthsResourceModuleAndNop) {
  TextBuffer buffer("hello");
  EXPECT_EQ(buffer.GetLength(), 5);
  EXPECT_EQ(buffer.Length(), 5);
  EXPECT_EQ(buffer.TextLength(), 5);
  EXPECT_EQ(buffer.GetResourceInstance(), nullptr);
  buffer.SetResourceInstance(reinterpret_cast<HINSTANCE>(0x1234));
  EXPECT_EQ(buffer.GetResourceInstance(), reinterpret_cast<HINSTANCE>(0x1234));
  buffer.Nop();
  EXPECT_STREQ(buffer.CStr(), "hello");
}

}  // namespace
