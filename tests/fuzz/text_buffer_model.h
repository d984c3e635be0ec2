// A small reference model of TextBuffer for text_buffer_fuzzer: the block's bytes (or no block)
// and the system's movable-memory calls, written from the buffer's rules of storage, assignment,
// extraction, search and trimming, with the choices this library made where the rules leave a
// choice open or describe a fault:
//   - a block that cannot be locked after a (re)allocation is freed, and the buffer has none;
//   - Reserve refuses a request its slack would take past the largest int, Resize one below 1 byte
//     or on a buffer without a block, and a Resize below the text cuts it;
//   - GetBuffer and a growing SetBufferLength answer null when the reservation failed;
//     SetBufferLength ignores lengths below -1;
//   - Append, AppendBuffer and AssignConcat take texts from the buffer's own block too;
//   - a null text appends nothing and compares as the empty text; a null set is the empty set;
//   - Middle brings its start and count to the text;
//   - an extraction whose temporary gets no block returns an empty buffer; SplitFirstWord leaves
//     the text whole when its rest cannot be stored.
// The system refuses any block above 0x3FFFFFFF bytes, as a 32-bit process's would.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace model {

constexpr int kUnknown = -1;  // a byte a growth without zeroing left as it came

// The planned failures of one kind of call, counted as the host's memory control counts them.
struct Plan {
  unsigned nth = 0;  // 0: none
  bool fromThenOn = false;

  bool Fails() {
    if (nth == 0) {
      return false;
    }
    if (nth > 1) {
      --nth;
      return false;
    }
    if (!fromThenOn) {
      nth = 0;
    }
    return true;
  }
};

enum Call { kAlloc, kReAlloc, kLock };

struct System {
  Plan plans[3];
  unsigned codePage = 1252;

  bool Alloc(long long bytes) { return !plans[kAlloc].Fails() && bytes <= 0x3FFFFFFF; }
  bool ReAlloc(long long bytes) { return !plans[kReAlloc].Fails() && bytes <= 0x3FFFFFFF; }
  bool Lock() { return !plans[kLock].Fails(); }
  bool IsLeadByte(unsigned char byte) const {
    return codePage == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
  }
};

// A text operand: its bytes as they were before the operation, whether it is null, and whether it
// lies in the block of the buffer the operation is on (at `offset`).
struct Text {
  bool null = false;
  std::string bytes;
  bool inOwnBlock = false;
  int offset = 0;
};

class Buffer {
 public:
  bool HasBlock() const { return block_; }
  int Capacity() const { return block_ ? static_cast<int>(bytes_.size()) : 0; }
  const std::vector<int>& Bytes() const { return bytes_; }

  std::string TextOf() const {
    std::string text;
    if (block_) {
      for (int byte : bytes_) {
        if (byte == 0 || byte == kUnknown) {
          break;
        }
        text.push_back(static_cast<char>(byte));
      }
    }
    return text;
  }
  int Length() const { return static_cast<int>(TextOf().size()); }

  // Storage.
  int Allocate(System& system, int size);
  int Reserve(System& system, int size);
  int Resize(System& system, int size);
  void Release(int mode);
  char GetAt(const System& system, int index) const;
  void SetAt(const System& system, int index, char ch);
  bool GetBuffer(System& system, int size);  // false: null
  void ReleaseBuffer(System& system, int length);
  bool SetBufferLength(System& system, int length);  // false: null
  void WriteText(int at, const std::string& text);   // the bytes and a terminating zero

  // Assignment.
  int Assign(System& system, const Text& text);
  int AssignFrom(System& system, const std::string& source);
  int Append(System& system, const Text& text);
  int AssignConcat(System& system, const Text& first, const Text& second);
  void AssignText(System& system, const Text& text);

  // In place.
  void TrimEndWhere(bool (*matches)(unsigned char, const std::string&), const std::string& set);
  void TrimStartRun(int skipped);
  void MapText(char (*map)(char));
  void ReverseText();

 private:
  bool block_ = false;
  std::vector<int> bytes_;
};

// Extractions: the new buffer, with the temporaries' calls made on `system`.
Buffer CopyOf(System& system, const std::string& text);
Buffer EmptyPart(System& system);
Buffer Middle(System& system, const Buffer& buffer, int start, int count);
Buffer LeftPart(System& system, const Buffer& buffer, int count);
Buffer RightPart(System& system, const Buffer& buffer, int count);
Buffer SplitFirstWord(System& system, Buffer& buffer);

// Comparison of two texts by unsigned bytes, folding A to Z first when `fold`.
int Compare(const std::string& left, const std::string& right, bool fold);

bool IsWhiteSpace(unsigned char c);

}  // namespace model
