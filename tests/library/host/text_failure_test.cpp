// TextBuffer when the system refuses an allocation, a reallocation or a lock (host stand-in).
// Each case sets up a buffer, plans one failure, makes one call, and checks the result, the text,
// the block and that no block was left behind.
#include "text/text_buffer.h"

#include "support/case_name.h"
#include "support/text_buffer_inspector.h"
#include "support/text_environment.h"
#include "memory_control.h"
#include "text_control.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>

namespace {

using Inspect = TextBufferInspector;
using platform_test::Fail;
using platform_test::FaultPoint;
using platform_test::LiveBlocks;

enum class Start { kNoBlock, kDefaultAbc, kDefaultAbcdef };

struct FailureCase {
  const char* name;
  Start start;
  FaultPoint failing;
  unsigned nth;  // the nth call of that kind from the operation's start fails
  bool fromThenOn;
  std::function<int(TextBuffer&)> call;  // the operation's result, or 0 where it has none
  int result;
  const char* text;
  int capacity;  // 0: without a block
};

class StorageFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StorageFailure, LeavesTheStateTheFailureTablesPromise) {
  const FailureCase& c = GetParam();
  TextBuffer buffer;
  if (c.start == Start::kNoBlock) {
    buffer.Release(1);
  } else {
    buffer.Assign(c.start == Start::kDefaultAbc ? "abc" : "abcdef");
  }
  HGLOBAL memoryBefore = Inspect::Memory(buffer);
  Fail(c.failing, c.nth, c.fromThenOn);

  EXPECT_EQ(c.call(buffer), c.result);
  EXPECT_STREQ(buffer.CStr(), c.text);
  EXPECT_EQ(Inspect::Capacity(buffer), c.capacity);
  if (c.capacity == 0) {
    EXPECT_TRUE(Inspect::HasNoBlock(buffer));
    EXPECT_EQ(LiveBlocks(), 0u);
  } else {
    // The buffer's one block, locked once, as large as the buffer says.
    EXPECT_EQ(LiveBlocks(), 1u);
    EXPECT_EQ(platform_test::BlockLockCount(Inspect::Memory(buffer)), 1u);
    EXPECT_EQ(platform_test::BlockSize(Inspect::Memory(buffer)), static_cast<SIZE_T>(c.capacity));
    if (memoryBefore != nullptr) {
      EXPECT_EQ(Inspect::Memory(buffer), memoryBefore);
    }
  }
}

int Discard(const std::function<void()>& call) {
  call();
  return 0;
}

std::string Long(std::size_t length) { return std::string(length, 'L'); }

const FailureCase kStorageCases[] = {
    {"AllocateRefused", Start::kNoBlock, FaultPoint::GlobalAlloc, 1, false,
     [](TextBuffer& b) { return b.Allocate(10); }, TB_ERR_ALLOC_FAILED, "", 0},
    {"AllocateNotLocked", Start::kNoBlock, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return b.Allocate(10); }, TB_ERR_LOCK_FAILED, "", 0},
    {"ReserveFirstBlockRefused", Start::kNoBlock, FaultPoint::GlobalAlloc, 1, false,
     [](TextBuffer& b) { return b.Reserve(10); }, TB_ERR_ALLOC_FAILED, "", 0},
    {"ReserveFirstBlockNotLocked", Start::kNoBlock, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return b.Reserve(10); }, TB_ERR_LOCK_FAILED, "", 0},
    {"ReserveGrowthRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.Reserve(300); }, TB_ERR_ALLOC_FAILED, "abc", 256},
    // A block the system will not lock after it was grown is given back: the buffer is without a
    // block (its text is lost with it), and the failure is reported.
    {"ReserveGrownNotLocked", Start::kDefaultAbc, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return b.Reserve(300); }, TB_ERR_LOCK_FAILED, "", 0},
    {"ReserveRefusedAndNotLockedAgain", Start::kDefaultAbc, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) {
       Fail(FaultPoint::GlobalReAlloc);
       return b.Reserve(300);
     },
     TB_ERR_LOCK_FAILED, "", 0},
    {"ResizeRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.Resize(100); }, TB_ERR_ALLOC_FAILED, "abc", 256},
    {"ResizedNotLocked", Start::kDefaultAbc, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return b.Resize(100); }, TB_ERR_LOCK_FAILED, "", 0},
    {"GetBufferRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.GetBuffer(512) == nullptr ? 1 : 0; }, 1, "abc", 256},
    {"GetBufferFirstBlockRefused", Start::kNoBlock, FaultPoint::GlobalAlloc, 1, false,
     [](TextBuffer& b) { return b.GetBuffer(16) == nullptr ? 1 : 0; }, 1, "", 0},
    {"SetLengthGrowthRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.SetBufferLength(300) == nullptr ? 1 : 0; }, 1, "abc", 256},
    {"SetLengthFirstBlockRefused", Start::kNoBlock, FaultPoint::GlobalAlloc, 1, false,
     [](TextBuffer& b) { return b.SetBufferLength(16) == nullptr ? 1 : 0; }, 1, "", 0},
    // A refused shrink keeps the block; the cut is made all the same.
    {"SetLengthShrinkRefused", Start::kDefaultAbcdef, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.SetBufferLength(3) == b.CStr() ? 1 : 0; }, 1, "abc", 256},
    // The shrunk block is lost with its text; the caller gets no address to write 3 bytes to.
    {"SetLengthShrunkNotLocked", Start::kDefaultAbcdef, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return b.SetBufferLength(3) == nullptr ? 1 : 0; }, 1, "", 0},
    {"ReleaseBufferShrinkRefused", Start::kDefaultAbcdef, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return Discard([&] { b.ReleaseBuffer(3); }); }, 0, "abc", 256},
    {"ReleaseBufferShrunkNotLocked", Start::kDefaultAbcdef, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return Discard([&] { b.ReleaseBuffer(3); }); }, 0, "", 0},
};

INSTANTIATE_TEST_SUITE_P(TextBuffer, StorageFailure, testing::ValuesIn(kStorageCases), CaseName());

// Assignment and appending: the failed reservation's code, and the text as it was.
const std::string kLong300 = Long(300);

// "abc" appended to itself until the block could not grow: 192 bytes in the 256-byte block.
std::string Repeated(const char* text, int times) {
  std::string repeated;
  for (int round = 0; round < times; ++round) {
    repeated += text;
  }
  return repeated;
}
const std::string kAbcTimes64 = Repeated("abc", 64);

const FailureCase kAssignmentCases[] = {
    {"AssignRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.Assign(kLong300.c_str()); }, TB_ERR_ALLOC_FAILED, "abc", 256},
    {"AssignFirstBlockNotLocked", Start::kNoBlock, FaultPoint::GlobalLock, 1, false,
     [](TextBuffer& b) { return b.Assign("abc"); }, TB_ERR_LOCK_FAILED, "", 0},
    {"AssignFromRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) {
       TextBuffer source(kLong300.c_str());  // a first block: GlobalAlloc, which does not fail
       return b.AssignFrom(static_cast<const TextBuffer&>(source));
     },
     TB_ERR_ALLOC_FAILED, "abc", 256},
    {"AppendRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.Append(kLong300.c_str()); }, TB_ERR_ALLOC_FAILED, "abc", 256},
    {"AppendItselfRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, true,
     [](TextBuffer& b) {
       for (int round = 0; round < 8; ++round) {
         b.AppendBuffer(b);
       }
       return 0;
     },
     0, kAbcTimes64.c_str(), 256},
    {"AssignConcatRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.AssignConcat(kLong300.c_str(), "x"); }, TB_ERR_ALLOC_FAILED,
     "abc", 256},
    {"AssignConcatOfItsOwnStagingRefused", Start::kDefaultAbc, FaultPoint::GlobalAlloc, 1, false,
     [](TextBuffer& b) { return b.AssignConcat(b.CStr(), "x"); }, TB_ERR_ALLOC_FAILED, "abc", 256},
    {"AssignConcatOfItsOwnGrowthRefused", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return b.AssignConcat(b.CStr(), kLong300.c_str()); }, TB_ERR_ALLOC_FAILED,
     "abc", 256},
    {"OperatorsReportNothing", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, true,
     [](TextBuffer& b) {
       TextBuffer longText(kLong300.c_str());
       b.AssignText(kLong300.c_str()).AppendText(kLong300.c_str()).AssignBuffer(longText);
       b.AppendBuffer(longText);
       return 0;
     },
     0, "abc", 256},
};

INSTANTIATE_TEST_SUITE_P(TextBufferAssignment, StorageFailure, testing::ValuesIn(kAssignmentCases),
                         CaseName());

void Format(TextBuffer& buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  buffer.FormatV(format, arguments);
  va_end(arguments);
}

const std::string kLong400 = Long(400);
const std::string kLong255 = Long(255);

const FailureCase kFormatCases[] = {
    // No block and none to be had: nothing can be written, not even into the shared empty text.
    {"FormatWithoutAnyBlock", Start::kNoBlock, FaultPoint::GlobalAlloc, 1, true,
     [](TextBuffer& b) { return Discard([&] { Format(b, "%s", "text"); }); }, 0, "", 0},
    // The first reservation is refused, the growth after the first pass is granted.
    {"FormatReservationRefusedOnce", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, false,
     [](TextBuffer& b) { return Discard([&] { Format(b, "%s", kLong400.c_str()); }); }, 0,
     kLong400.c_str(), 464},
    // The reservation for the estimate is refused on a buffer without a block: a smallest block
    // is taken instead, and the text formatted whole.
    {"FormatWithoutBlockEstimateRefused", Start::kNoBlock, FaultPoint::GlobalAlloc, 1, false,
     [](TextBuffer& b) { return Discard([&] { Format(b, "%s", "text"); }); }, 0, "text", 68},
    // No growth at all: the text is cut at the end of the block, terminated inside it.
    {"FormatCutWhenTheBlockCannotGrow", Start::kDefaultAbc, FaultPoint::GlobalReAlloc, 1, true,
     [](TextBuffer& b) { return Discard([&] { Format(b, "%s", kLong400.c_str()); }); }, 0,
     kLong255.c_str(), 256},
};

INSTANTIATE_TEST_SUITE_P(TextBufferFormat, StorageFailure, testing::ValuesIn(kFormatCases),
                         CaseName());

// The C library's formatter takes "%q%" for a conversion that prints a percent sign, so what
// follows is plain text to it; the estimate reads a width of 2147483646 there, which no block
// can hold. A buffer without a block still gets the short text.
TEST(TextBufferFailure, FormatWithAnEstimateNoBlockCanHold) {
  TextBuffer buffer("");
  Format(buffer, "%q%2147483646d");
  EXPECT_STREQ(buffer.CStr(), "%2147483646d");
  EXPECT_EQ(Inspect::Capacity(buffer), 12 + 64);
}

TEST(TextBufferFailure, ConstructorsStayWithoutABlock) {
  TextBuffer source("abc");
  Fail(FaultPoint::GlobalAlloc, 1, true);
  std::function<TextBuffer()> constructors[] = {
      [] { return TextBuffer(); },
      [] { return TextBuffer("abc"); },
      [] { return TextBuffer(1000); },
      [&] { return TextBuffer(source); },
  };
  for (auto& construct : constructors) {
    TextBuffer buffer = construct();
    EXPECT_TRUE(Inspect::HasNoBlock(buffer));
    EXPECT_STREQ(buffer.CStr(), "");
  }
  EXPECT_EQ(LiveBlocks(), 1u);  // the source's
}

// Extractions answer an empty new buffer when their temporary, or the copy, gets no block.
TEST(TextBufferFailure, ExtractionsWithoutBlocksAreEmpty) {
  TextBuffer source("abcdef ghi");
  const std::function<TextBuffer()> extractions[] = {
      [&] { return source.Middle(1, 3); },
      [&] { return source.LeftPart(3); },
      [&] { return source.RightPart(3); },
      [&] { return source.LeadingRunNotIn(" "); },
  };
  for (unsigned nth : {1u, 2u}) {  // the temporary's allocation, then the new buffer's
    for (const auto& extract : extractions) {
      Fail(FaultPoint::GlobalAlloc, nth);
      TextBuffer part = extract();
      EXPECT_TRUE(Inspect::HasNoBlock(part)) << nth;
      EXPECT_EQ(LiveBlocks(), 1u) << nth;  // the source's block alone
    }
  }
  EXPECT_STREQ(source.CStr(), "abcdef ghi");
}

// The rest needs two blocks: the temporary's (the first allocation and lock) and the new
// buffer's (the second). Either one refused, the text is not cut, so nothing is lost.
TEST(TextBufferFailure, SplitFirstWordKeepsTheTextWhenTheRestCannotBeStored) {
  for (FaultPoint failing : {FaultPoint::GlobalAlloc, FaultPoint::GlobalLock}) {
    for (unsigned nth : {1u, 2u}) {
      TextBuffer buffer;
      buffer.Assign("copy a.txt");
      Fail(failing, nth);
      TextBuffer rest = buffer.SplitFirstWord();
      EXPECT_STREQ(buffer.CStr(), "copy a.txt") << static_cast<int>(failing) << " " << nth;
      EXPECT_EQ(Inspect::Capacity(buffer), 256);
      EXPECT_TRUE(Inspect::HasNoBlock(rest));
    }
  }
}

TEST(TextBufferFailure, SplitFirstWordCutsWhenTheShrinkIsRefused) {
  TextBuffer buffer;
  buffer.Assign("copy a.txt");
  Fail(FaultPoint::GlobalReAlloc);
  TextBuffer rest = buffer.SplitFirstWord();
  EXPECT_STREQ(buffer.CStr(), "copy");
  EXPECT_EQ(Inspect::Capacity(buffer), 256);
  EXPECT_STREQ(rest.CStr(), "a.txt");
}

// LoadStringA is never told the area is larger than the block: when the block cannot grow to
// the size of the next attempt, the load stops with an empty text.
TEST(TextBufferResourceFailure, RefusedGrowthStopsTheLoad) {
  struct Case {
    const char* name;
    bool withBlock;
    FaultPoint failing;
    unsigned nth;
    int capacity;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {"SecondAttemptRefused", true, FaultPoint::GlobalReAlloc, 1, 256, {256}},
      {"ThirdAttemptRefused", true, FaultPoint::GlobalReAlloc, 2, 576, {256, 512}},
      {"FirstBlockRefused", false, FaultPoint::GlobalAlloc, 1, 0, {256}},
      {"GrownBlockNotLocked", true, FaultPoint::GlobalLock, 1, 0, {256}},
  };
  for (const Case& c : cases) {
    platform_test::Reset();
    StringModule module;
    TextBuffer buffer;
    if (!c.withBlock) {
      buffer.Release(1);
    }
    buffer.SetResourceInstance(module.Handle());
    Fail(c.failing, c.nth);
    EXPECT_EQ(buffer.LoadFromResource(test_strings::kLength600), 0) << c.name;
    EXPECT_STREQ(buffer.CStr(), "") << c.name;
    EXPECT_EQ(Inspect::Capacity(buffer), c.capacity) << c.name;
    if (c.capacity != 0) {
      EXPECT_EQ(Inspect::Block(buffer), std::string(static_cast<std::size_t>(c.capacity), '\0'))
          << c.name;
    }
    EXPECT_EQ(platform_test::LoadStringSizes(), c.sizes) << c.name;
  }
}

// A long string loaded into the block and then lost with it, when the block shrunk to the string
// cannot be locked (the third lock: two attempts, then the shrink), is not reported as loaded.
TEST(TextBufferResourceFailure, LongStringLostWithItsBlockIsNotLoaded) {
  StringModule module;
  TextBuffer buffer;
  buffer.SetResourceInstance(module.Handle());
  Fail(FaultPoint::GlobalLock, 3);
  EXPECT_EQ(buffer.LoadFromResource(test_strings::kLength600), 0);
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
  EXPECT_EQ(platform_test::LoadStringSizes(), (std::vector<int>{256, 512, 768}));
}

// A short string found but not stored (no block to be had) is not reported as loaded.
TEST(TextBufferResourceFailure, ShortStringThatCannotBeStoredIsNotLoaded) {
  StringModule module;
  TextBuffer buffer("");
  buffer.SetResourceInstance(module.Handle());
  Fail(FaultPoint::GlobalAlloc);
  EXPECT_EQ(buffer.LoadFromResource(test_strings::kLength10), 0);
  EXPECT_TRUE(Inspect::HasNoBlock(buffer));
}

}  // namespace
