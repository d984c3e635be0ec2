// Helpers that the source files of TextBuffer share. Private to the class's implementation.
#pragma once

#include "text/text_buffer.h"

#include <stdint.h>

// Storage constants.
constexpr int kSmallestBlock = 256;  // Allocate never allocates less
constexpr int kGrowthSlack = 64;     // Reserve grows a block to the request plus this
constexpr int kShrinkMargin = 64;    // a block shrinks to the kept text plus this, and only when
                                     // more would be spare

struct TextBuffer::Internals {
  // The copy of a text of `length` bytes that Assign and AssignFrom share (assign.cpp).
  static int CopyText(TextBuffer& buffer, const char* text, int length);

  // Forgets the block, which the caller has freed or is about to free.
  static void ForgetBlock(TextBuffer& buffer) {
    buffer.capacity = 0;
    buffer.data = sharedEmptyText;
    buffer.memory = nullptr;
  }

  // Locks the buffer's block into `data`. A block the system will not lock is of no use and would
  // leave `data` null for every writer that follows, so it is freed and the buffer is left without
  // a block; the result is then false.
  static bool LockOrGiveUp(TextBuffer& buffer) {
    void* address = GlobalLock(buffer.memory);
    if (address == nullptr) {
      GlobalFree(buffer.memory);
      ForgetBlock(buffer);
      return false;
    }
    buffer.data = static_cast<char*>(address);
    return true;
  }

  // The offset of `text` in the buffer's block, or -1 when it lies elsewhere.
  static int OffsetInBlock(const TextBuffer& buffer, const char* text) {
    if (buffer.capacity <= 0 || text == nullptr) {
      return -1;
    }
    uintptr_t offset = reinterpret_cast<uintptr_t>(text) - reinterpret_cast<uintptr_t>(buffer.data);
    return offset < static_cast<uintptr_t>(buffer.capacity) ? static_cast<int>(offset) : -1;
  }

  // Whether more than the shrink margin of the block would be spare beyond `kept` bytes of text.
  // Written as a difference, which cannot overflow.
  static bool HasSpareBeyond(const TextBuffer& buffer, int kept) {
    return buffer.capacity - kept > kShrinkMargin;
  }

  // A new buffer copied from a default temporary: empty and without a block.
  static TextBuffer EmptyPart() {
    TextBuffer temporary;
    return TextBuffer(temporary);
  }
};

// The largest request Reserve accepts: one more could not be given its slack in an int.
constexpr int kLargestRequest = 0x7FFFFFFF - kGrowthSlack;

// `a` + `b` for sizes of 0 or more, held at the largest int when the sum would not fit there, so
// that a reservation for it is refused rather than wrapped round to a small one.
inline int AddSizes(int a, int b) { return a > 0x7FFFFFFF - b ? 0x7FFFFFFF : a + b; }

// The growth rule: the room asked for a text of `length` bytes is its length plus one of these.
// An assigned text that does not fit gets generous headroom, so that appends after it seldom
// grow the block again; a joined text, and an extracted part's temporary, get the terminating
// zero and one byte more.
constexpr int kAssignedHeadroom = 256;
constexpr int kJoinedHeadroom = 2;

// The size to reserve for a text of `length` bytes with `headroom` beyond it, held at the
// largest int as AddSizes holds it.
inline int RoomFor(int length, int headroom) { return AddSizes(length, headroom); }
