// The host stand-in's global memory behaves as the library relies on movable memory behaving.
#include "memory_control.h"
#include "owned_handle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform_test::BlockLockCount;
using platform_test::BlockSize;
using platform_test::FaultPoint;
using platform_test::LiveBlocks;

TEST(MemoryStandIn, HandlesAreNotAddressesAndBlocksAreZeroed) {
  GlobalBlock block(GlobalAlloc(GHND, 256));
  ASSERT_NE(block.Get(), nullptr);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block.Get()));
  ASSERT_NE(bytes, nullptr);
  EXPECT_NE(static_cast<void*>(bytes), block.Get());
  for (int at = 0; at < 256; ++at) {
    ASSERT_EQ(bytes[at], 0) << at;
  }
  EXPECT_EQ(BlockSize(block.Get()), 256u);
  EXPECT_EQ(LiveBlocks(), 1u);
  GlobalUnlock(block.Get());
}

TEST(MemoryStandIn, LocksAreCounted) {
  GlobalBlock block(GlobalAlloc(GHND, 16));
  void* first = GlobalLock(block.Get());
  EXPECT_EQ(GlobalLock(block.Get()), first);
  EXPECT_EQ(BlockLockCount(block.Get()), 2u);
  EXPECT_TRUE(GlobalUnlock(block.Get()));
  EXPECT_FALSE(GlobalUnlock(block.Get()));
  EXPECT_FALSE(GlobalUnlock(block.Get()));  // not locked
  EXPECT_EQ(BlockLockCount(block.Get()), 0u);
}

TEST(MemoryStandIn, ReallocationMovesTheBlockUnderTheSameHandle) {
  GlobalBlock block(GlobalAlloc(GHND, 256));
  auto* before = static_cast<char*>(GlobalLock(block.Get()));
  std::memcpy(before, "kept", 5);
  GlobalUnlock(block.Get());
  EXPECT_EQ(GlobalReAlloc(block.Get(), 364, GHND), block.Get());
  auto* after = static_cast<unsigned char*>(GlobalLock(block.Get()));
  EXPECT_NE(static_cast<void*>(after), static_cast<void*>(before));
  EXPECT_STREQ(reinterpret_cast<char*>(after), "kept");
  for (int at = 256; at < 364; ++at) {
    ASSERT_EQ(after[at], 0) << at;  // GMEM_ZEROINIT
  }
  GlobalUnlock(block.Get());

  // Without GMEM_ZEROINIT the bytes added are not cleared.
  EXPECT_EQ(GlobalReAlloc(block.Get(), 400, GMEM_MOVEABLE), block.Get());
  auto* grown = static_cast<unsigned char*>(GlobalLock(block.Get()));
  EXPECT_NE(grown[399], 0);
  EXPECT_STREQ(reinterpret_cast<char*>(grown), "kept");
  GlobalUnlock(block.Get());
  EXPECT_EQ(BlockSize(block.Get()), 400u);
}

// AddressSanitizer makes the stale write fatal; a build without it (the one run under valgrind)
// has nothing to catch it with in the child.
#if defined(__SANITIZE_ADDRESS__)
#define BLAPI_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLAPI_ADDRESS_SANITIZER 1
#endif
#endif

TEST(MemoryStandInDeathTest, AnAddressKeptAcrossAReallocationIsStale) {
#ifndef BLAPI_ADDRESS_SANITIZER
  GTEST_SKIP() << "needs AddressSanitizer";
#endif
  EXPECT_DEATH(
      {
        HGLOBAL handle = GlobalAlloc(GHND, 64);
        auto* stale = static_cast<volatile char*>(GlobalLock(handle));
        GlobalUnlock(handle);
        GlobalReAlloc(handle, 128, GHND);
        stale[0] = 'x';
      },
      "use-after-free");
}

TEST(MemoryStandIn, RefusalsLeaveTheBlockAsItWas) {
  GlobalBlock block(GlobalAlloc(GHND, 32));
  EXPECT_EQ(GlobalReAlloc(block.Get(), 0x40000000, GHND), nullptr);
  EXPECT_EQ(GlobalReAlloc(block.Get(), 64, GMEM_ZEROINIT), nullptr);  // may not move
  EXPECT_EQ(BlockSize(block.Get()), 32u);
  EXPECT_EQ(GlobalAlloc(GHND, 0x40000000), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_ZEROINIT, 16), nullptr);  // only movable blocks are modelled

  // A locked block cannot be discarded; an unlocked one can, and cannot be locked then.
  GlobalLock(block.Get());
  EXPECT_EQ(GlobalReAlloc(block.Get(), 0, GMEM_MOVEABLE), nullptr);
  GlobalUnlock(block.Get());
  EXPECT_EQ(GlobalReAlloc(block.Get(), 0, GMEM_MOVEABLE), block.Get());
  EXPECT_EQ(GlobalLock(block.Get()), nullptr);
}

TEST(MemoryStandIn, FreeingAndStaleHandles) {
  HGLOBAL handle = GlobalAlloc(GHND, 8);
  GlobalLock(handle);
  EXPECT_EQ(GlobalFree(handle), nullptr);  // locked or not
  EXPECT_EQ(LiveBlocks(), 0u);
  EXPECT_EQ(GlobalFree(handle), handle);
  EXPECT_EQ(GlobalLock(handle), nullptr);
  EXPECT_EQ(GlobalReAlloc(handle, 16, GHND), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  // Handles are not given out twice.
  HGLOBAL next = GlobalAlloc(GHND, 8);
  EXPECT_NE(next, handle);
  GlobalFree(next);
}

TEST(MemoryStandIn, PlannedFailures) {
  platform_test::Fail(FaultPoint::GlobalAlloc, 2);
  HGLOBAL first = GlobalAlloc(GHND, 8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 8), nullptr);
  HGLOBAL third = GlobalAlloc(GHND, 8);
  EXPECT_NE(third, nullptr);

  platform_test::Fail(FaultPoint::GlobalLock, 1, true);
  EXPECT_EQ(GlobalLock(first), nullptr);
  EXPECT_EQ(GlobalLock(third), nullptr);
  EXPECT_EQ(BlockLockCount(first), 0u);

  platform_test::Fail(FaultPoint::GlobalReAlloc);
  EXPECT_EQ(GlobalReAlloc(first, 16, GHND), nullptr);
  EXPECT_EQ(GlobalReAlloc(first, 16, GHND), first);
  EXPECT_EQ(platform_test::CallCount(FaultPoint::GlobalAlloc), 3u);
  EXPECT_EQ(platform_test::CallCount(FaultPoint::GlobalReAlloc), 2u);
  GlobalFree(first);
  GlobalFree(third);
}

}  // namespace
