// Reads a fuzzer's input as a stream of small values. Past the end every read gives zeros, so that
// any input, the empty one included, is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return at_ >= size_; }

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  // `bytes` bytes (at most 8), little-endian.
  std::uint64_t Bits(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    }
    return value;
  }

  // A number from 0 to `limit` - 1.
  unsigned Below(unsigned limit) { return limit == 0 ? 0 : Byte() % limit; }

  // Up to the next zero byte or the end; the zero is consumed.
  std::string TextToZero() {
    std::string text;
    while (at_ < size_ && data_[at_] != 0) {
      text.push_back(static_cast<char>(data_[at_++]));
    }
    if (at_ < size_) {
      ++at_;
    }
    return text;
  }

  // A length byte (below `limit`) followed by that many bytes, none of them zero.
  std::string ShortText(unsigned limit) {
    unsigned length = Below(limit);
    std::string text;
    for (unsigned i = 0; i < length && !AtEnd(); ++i) {
      std::uint8_t byte = Byte();
      text.push_back(static_cast<char>(byte == 0 ? 'z' : byte));
    }
    return text;
  }

  double Double() {
    std::uint64_t bits = Bits(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
