// The reference model of TextBuffer (text_buffer_model.h).
#include "fuzz/text_buffer_model.h"

#include <algorithm>

namespace model {

namespace {

// Predicts what a text buffer in a movable memory block holds and answers after each operation,
// while drawing Alloc, ReAlloc and Lock calls from a System whose planned failures are used up in
// call order. The number and order of those calls therefore matter as much as the bytes.
// Text-storing operations go through Reserve and then WriteText, and extractions also make the
// calls of their temporaries. Results are 0 or a size on success, -501 for refused memory and -502
// for a failed lock.
constexpr int kSmallestBlock = 256;
constexpr int kSlack = 64;
// Reserve checks this bound first because it computes size + kSlack as an int, which would
// overflow for anything larger.
constexpr int kLargestRequest = 0x7FFFFFFF - kSlack;

}  // namespace

bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Expects a buffer without a block. A failure at either step leaves the buffer unchanged; a
// request for 10 bytes yields 256 zeroed ones.
int Buffer::Allocate(System& system, int size) {
  int bytes = std::max(size, kSmallestBlock);
  if (!system.Alloc(bytes)) {
    return -501;
  }
  if (!system.Lock()) {
    return -502;
  }
  block_ = true;
  bytes_.assign(static_cast<std::size_t>(bytes), 0);
  return 0;
}

int Buffer::Reserve(System& system, int size) {
  // A size of 0 or less ends here even without a block, so it succeeds and creates none.
  if (Capacity() >= size) {
    return 0;
  }
  if (size > kLargestRequest) {
    return -501;
  }
  if (!block_) {
    return Allocate(system, size);
  }
  bool grown = system.ReAlloc(static_cast<long long>(size) + kSlack);
  if (grown) {
    bytes_.resize(static_cast<std::size_t>(size + kSlack), 0);
  }
  // The lock is taken again even when the growth was refused, since the old block is still in use.
  // If it fails, the block is lost and -502 hides the -501.
  if (!system.Lock()) {
    *this = Buffer();
    return -502;
  }
  return grown ? 0 : -501;
}

int Buffer::Resize(System& system, int size) {
  if (!block_ || size < 1) {
    return -501;
  }
  if (!system.ReAlloc(size)) {
    if (!system.Lock()) {
      *this = Buffer();
      return -502;
    }
    return -501;
  }
  // Bytes gained here are unknown, not zero as in Reserve, and TextOf stops at the first of them.
  bytes_.resize(static_cast<std::size_t>(size), kUnknown);
  if (!system.Lock()) {
    *this = Buffer();
    return -502;
  }
  // The block's last byte always receives a zero: it cuts a text that no longer fits, and falls
  // on or after the terminator of one that does.
  bytes_[static_cast<std::size_t>(size - 1)] = 0;
  return size;
}

// Mode 0 empties the text but keeps the block and its capacity; other modes drop the block.
void Buffer::Release(int mode) {
  if (!block_) {
    return;
  }
  if (mode == 0) {
    std::fill(bytes_.begin(), bytes_.end(), 0);
  } else {
    *this = Buffer();
  }
}

namespace {

// The character index `index` walked as CharNextA steps, from 0; the terminator's position stops
// it.
int Walk(const System& system, const std::string& text, int index) {
  int at = 0;
  for (int step = 0; step < index; ++step) {
    if (at >= static_cast<int>(text.size())) {
      break;
    }
    // A lead byte at the very end has no partner and counts as one step, so the walk cannot pass
    // the terminator. In code page 932, index 1 in 0x82 0xA0 0x41 is offset 2.
    bool pair = system.IsLeadByte(static_cast<unsigned char>(text[static_cast<std::size_t>(at)])) &&
                at + 1 < static_cast<int>(text.size());
    at += pair ? 2 : 1;
  }
  return at;
}

}  // namespace

char Buffer::GetAt(const System& system, int index) const {
  std::string text = TextOf();
  // This compares a character index with a byte count, so it only rules out some indexes. With a
  // single two-byte character, index 1 passes here, walks to offset 2 and is caught by the second
  // check.
  if (index >= static_cast<int>(text.size())) {
    return 0;
  }
  int at = Walk(system, text, index);
  return at < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(at)] : 0;
}

void Buffer::SetAt(const System& system, int index, char ch) {
  std::string text = TextOf();
  if (text.empty() || index >= static_cast<int>(text.size())) {
    return;
  }
  int at = Walk(system, text, index);
  if (at < static_cast<int>(text.size())) {
    bytes_[static_cast<std::size_t>(at)] = static_cast<unsigned char>(ch);
  }
}

bool Buffer::GetBuffer(System& system, int size) {
  return !(size > 0 && Reserve(system, size) != 0);
}

void Buffer::ReleaseBuffer(System& system, int length) {
  int kept = Length();
  // With 256 bytes and a text of 10, the spare 246 exceeds 64 and the block shrinks to 74. If the
  // shrink loses the block, SetAt below finds an empty text and does nothing.
  if (Capacity() - kept > kSlack) {
    Resize(system, kept + kSlack);
  }
  if (length != -1 && length < kept) {
    SetAt(system, length, 0);
  }
}

bool Buffer::SetBufferLength(System& system, int length) {
  if (length < -1) {
    return true;
  }
  int kept = Length();
  if (kept == 0) {
    int result = Reserve(system, length);
    if (block_) {
      bytes_[0] = 0;
    }
    return result == 0;
  }
  if (length == -1) {
    if (Capacity() - kept > kSlack) {
      Resize(system, kept + kSlack);
    }
    return true;
  }
  if (length >= Capacity()) {
    return Reserve(system, length) == 0;
  }
  // Shrinking to length + 64 keeps offset `length` inside the block, and a refused shrink leaves
  // the larger one, so the write below stays in range.
  if (Capacity() - length > kSlack) {
    Resize(system, length + kSlack);
  }
  // A shrunk block that could not be locked is gone: no room for the bytes asked for.
  if (!block_) {
    return false;
  }
  // Cuts a longer text; a shorter one still ends at its own earlier terminator.
  bytes_[static_cast<std::size_t>(length)] = 0;
  return true;
}

// Never grows the block: the caller must have reserved at + text.size() + 1 bytes.
void Buffer::WriteText(int at, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes_[static_cast<std::size_t>(at) + i] = static_cast<unsigned char>(text[i]);
  }
  bytes_[static_cast<std::size_t>(at) + text.size()] = 0;
}

int Buffer::Assign(System& system, const Text& text) {
  int length = static_cast<int>(text.bytes.size());
  if (length == 0) {
    if (block_) {
      bytes_[0] = 0;
    }
    return 0;
  }
  if (Capacity() < length + 1) {
    // Asks for 256 bytes beyond the text. For 300 characters and a 256-byte block, Reserve gets
    // 556 and reallocates to 620.
    int result = Reserve(system, length + kSmallestBlock);
    if (result != 0) {
      return result;
    }
  }
  WriteText(0, text.bytes);
  return 0;
}

int Buffer::AssignFrom(System& system, const std::string& source) {
  Text text;
  text.bytes = source;
  return Assign(system, text);
}

int Buffer::Append(System& system, const Text& text) {
  int added = static_cast<int>(text.bytes.size());
  if (added == 0) {
    return 0;
  }
  // Measured before Reserve, which keeps the existing text when it succeeds, so the new bytes
  // start at the old terminator.
  int length = Length();
  int result = Reserve(system, length + added + 2);
  if (result != 0) {
    return result;
  }
  WriteText(length, text.bytes);
  return 0;
}

int Buffer::AssignConcat(System& system, const Text& first, const Text& second) {
  std::string joined = first.bytes + second.bytes;
  int length = static_cast<int>(joined.size());
  if (length == 0) {
    if (block_) {
      bytes_[0] = 0;
    }
    return 0;
  }
  if ((first.inOwnBlock && !first.null) || (second.inOwnBlock && !second.null)) {
    // Joined in a staging buffer first, which starts without a block.
    Buffer staging;
    // The staging calls come before this buffer's own, so a failure planned for the first Alloc
    // hits staging and leaves this buffer untouched.
    int result = staging.Reserve(system, length + 2);
    if (result == 0) {
      result = Reserve(system, length + 2);
    }
    if (result != 0) {
      return result;
    }
    WriteText(0, joined);
    return 0;
  }
  int result = Reserve(system, length + 2);
  if (result != 0) {
    return result;
  }
  WriteText(0, joined);
  return 0;
}

// Assigning the buffer's own text from offset 0 changes nothing and makes no system call. Assign's
// result is dropped, so a failure shows only in the buffer's state.
void Buffer::AssignText(System& system, const Text& text) {
  if (text.bytes.empty()) {
    Release(0);
  } else if (!(text.inOwnBlock && text.offset == 0)) {
    Assign(system, text);
  }
}

void Buffer::TrimEndWhere(bool (*matches)(unsigned char, const std::string&),
                          const std::string& set) {
  std::string text = TextOf();
  int runStart = -1;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!matches(static_cast<unsigned char>(text[at]), set)) {
      // Remembers where the current run of matches began; a non-matching byte resets it. Trimming
      // spaces from "a b  " ends with 3, and a text of matches only gives 0, which empties it.
      runStart = -1;
    } else if (runStart < 0) {
      runStart = static_cast<int>(at);
    }
  }
  if (runStart >= 0) {
    bytes_[static_cast<std::size_t>(runStart)] = 0;
  }
}

// `skipped` must not exceed the text's length, or substr throws.
void Buffer::TrimStartRun(int skipped) {
  if (skipped > 0) {
    WriteText(0, TextOf().substr(static_cast<std::size_t>(skipped)));
  }
}

void Buffer::MapText(char (*map)(char)) {
  std::string text = TextOf();
  for (std::size_t at = 0; at < text.size(); ++at) {
    bytes_[at] = static_cast<unsigned char>(map(text[at]));
  }
}

void Buffer::ReverseText() {
  std::string text = TextOf();
  std::reverse(text.begin(), text.end());
  // An empty text may mean there is no block, and WriteText would then write its zero outside the
  // vector.
  if (!text.empty()) {
    WriteText(0, text);
  }
}

Buffer CopyOf(System& system, const std::string& text) {
  Buffer copy;
  copy.AssignFrom(system, text);
  return copy;
}

Buffer EmptyPart(System& system) {
  Buffer temporary;
  temporary.Reserve(system, kSmallestBlock);  // the default constructor's block, freed unused
  return Buffer();
}

namespace {

// A sized temporary of `count` + 2 bytes receives the part; without a block the part is empty.
Buffer PartOf(System& system, const std::string& part) {
  Buffer temporary;
  temporary.Allocate(system, static_cast<int>(part.size()) + 2);
  // A failed Allocate leaves capacity 0, while a successful one gives at least two bytes more than
  // the part. CopyOf then makes a second allocation for the result.
  if (temporary.Capacity() <= static_cast<int>(part.size())) {
    return Buffer();
  }
  return CopyOf(system, part);
}

}  // namespace

Buffer Middle(System& system, const Buffer& buffer, int start, int count) {
  std::string text = buffer.TextOf();
  int length = static_cast<int>(text.size());
  start = std::min(std::max(start, 0), length);
  int rest = length - start;
  // Only -1 means "to the end"; other negative counts give an empty part. For "hello", start 3 and
  // count 10 become count 2, "lo".
  if (count == -1 || count > rest) {
    count = rest;
  } else if (count < 0) {
    count = 0;
  }
  return PartOf(system,
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

Buffer LeftPart(System& system, const Buffer& buffer, int count) {
  std::string text = buffer.TextOf();
  if (text.empty() || count <= 0) {
    return EmptyPart(system);
  }
  return PartOf(
      system, text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(count), text.size())));
}

Buffer RightPart(System& system, const Buffer& buffer, int count) {
  std::string text = buffer.TextOf();
  if (text.empty()) {
    return EmptyPart(system);
  }
  std::size_t taken =
      count < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), text.size());
  return PartOf(system, text.substr(text.size() - taken));
}

Buffer SplitFirstWord(System& system, Buffer& buffer) {
  std::string text = buffer.TextOf();
  std::size_t word = 0;
  while (word < text.size() && !IsWhiteSpace(static_cast<unsigned char>(text[word]))) {
    ++word;
  }
  if (word == 0) {
    return Buffer();  // nothing split off, and nothing allocated for it
  }
  // The rest goes into a temporary built from the text that follows the word.
  std::string rest = text.substr(word);
  Buffer temporary;
  temporary.AssignFrom(system, rest);
  // AssignFrom's result was not kept, so a failed store is recognised by its length. An empty rest
  // passes without any allocation.
  if (temporary.Length() != static_cast<int>(rest.size())) {
    return Buffer();
  }
  std::size_t skipped = 0;
  while (skipped < rest.size() && IsWhiteSpace(static_cast<unsigned char>(rest[skipped]))) {
    ++skipped;
  }
  // The new buffer takes the rest before the text is cut; a rest it cannot hold leaves the
  // buffer whole and the new buffer empty.
  std::string trimmed = rest.substr(skipped);
  Buffer part = CopyOf(system, trimmed);
  if (part.Length() != static_cast<int>(trimmed.size())) {
    return Buffer();
  }
  // Cutting comes last, once the part is stored: "one  two" leaves "one" here and returns "two".
  buffer.SetBufferLength(system, static_cast<int>(word));
  return part;
}

int Compare(const std::string& left, const std::string& right, bool fold) {
  auto folded = [fold](unsigned char c) {
    return fold && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
  };
  for (std::size_t at = 0;; ++at) {
    // A text that has ended reads as 0, so a prefix sorts first: "ab" against "abc" compares 0
    // with 'c' and gives -1.
    unsigned char a = at < left.size() ? folded(static_cast<unsigned char>(left[at])) : 0;
    unsigned char b = at < right.size() ? folded(static_cast<unsigned char>(right[at])) : 0;
    if (a != b) {
      return a < b ? -1 : 1;
    }
    if (a == 0) {
      return 0;
    }
  }
}

}  // namespace model
