// Reads a TextBuffer's fields, which its interface does not show, for the tests.
#pragma once

#include "text/text_buffer.h"

#include <cstddef>
#include <string>

class TextBufferInspector {
 public:
  static int Capacity(const TextBuffer& buffer) { return buffer.capacity; }
  static const char* Data(const TextBuffer& buffer) { return buffer.data; }
  static HGLOBAL Memory(const TextBuffer& buffer) { return buffer.memory; }

  // Every byte of the block, terminator and spare bytes included.
  static std::string Block(const TextBuffer& buffer) {
    return std::string(buffer.data, static_cast<std::size_t>(buffer.capacity));
  }

  // Fills the spare bytes behind the text, so that a test sees which of them an operation clears.
  static void FillSpare(TextBuffer& buffer, char filler) {
    for (int at = buffer.GetLength() + 1; at < buffer.capacity; ++at) {
      buffer.data[at] = filler;
    }
  }

  // The state without a block: no capacity, no handle, the shared empty text.
  static bool HasNoBlock(const TextBuffer& buffer) {
    return buffer.capacity == 0 && buffer.memory == nullptr &&
           buffer.data == TextBuffer::sharedEmptyText;
  }

  // Offsets of the four fields from the start of the object.
  static std::ptrdiff_t CapacityOffset(const TextBuffer& buffer) {
    return OffsetOf(buffer, &buffer.capacity);
  }
  static std::ptrdiff_t DataOffset(const TextBuffer& buffer) {
    return OffsetOf(buffer, &buffer.data);
  }
  static std::ptrdiff_t MemoryOffset(const TextBuffer& buffer) {
    return OffsetOf(buffer, &buffer.memory);
  }
  static std::ptrdiff_t ResourceInstanceOffset(const TextBuffer& buffer) {
    return OffsetOf(buffer, &buffer.resourceInstance);
  }

 private:
  static std::ptrdiff_t OffsetOf(const TextBuffer& buffer, const void* field) {
    return static_cast<const char*>(field) - reinterpret_cast<const char*>(&buffer);
  }
};
