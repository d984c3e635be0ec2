// TextBuffer: assignment, concatenation and comparison.
#include "text/c_formatting.h"
#include "text/text_buffer_internals.h"

#include <string.h>

namespace {

int TextLengthOf(const char* text) { return text == nullptr ? 0 : static_cast<int>(strlen(text)); }

// -1, 0 or 1 as the first differing bytes compare, taken as unsigned; `fold` maps each byte
// before the comparison.
template <typename Fold>
int CompareTexts(const char* left, const char* right, Fold fold) {
  const auto* a = reinterpret_cast<const unsigned char*>(left);
  const auto* b = reinterpret_cast<const unsigned char*>(right);
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (*a == 0) {
        return 0;
      }
      continue;
    }
    unsigned char foldedA = fold(*a);
    unsigned char foldedB = fold(*b);
    if (foldedA != foldedB) {
      return foldedA < foldedB ? -1 : 1;
    }
  }
}

unsigned char Unfolded(unsigned char c) { return c; }

// The "C" locale's folding: A to Z become a to z, every other byte stays.
unsigned char FoldedToLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

// The copy Assign and AssignFrom share, of a text of `length` bytes: an empty one clears the
// first byte of the block the buffer has (and allocates none); one that does not fit grows the
// block to its length plus 256 first, and a failed growth leaves the text as it was. memmove
// copies correctly also a text that lies further on in this block (a tail of the buffer's own
// text, or the buffer's own text for a buffer assigned to itself), which never needs the growth.
int TextBuffer::Internals::CopyText(TextBuffer& buffer, const char* text, int length) {
  if (length == 0) {
    if (buffer.capacity != 0) {
      *buffer.data = '\0';
    }
    return 0;
  }
  if (buffer.capacity < length + 1) {
    int result = buffer.Reserve(RoomFor(length, kAssignedHeadroom));
    if (result != 0) {
      return result;
    }
  }
  memmove(buffer.data, text, static_cast<size_t>(length) + 1);
  return 0;
}

int TextBuffer::Assign(const char* text) {
  return Internals::CopyText(*this, text, TextLengthOf(text));
}

// The source's text, read from its `data` once its length is known; the source may be this buffer.
int TextBuffer::AssignFrom(const TextBuffer& source) {
  int length = source.Length();
  return Internals::CopyText(*this, source.data, length);
}

int TextBuffer::AssignFrom(TextBuffer& source) {
  return TextBuffer::AssignFrom(static_cast<const TextBuffer&>(source));
}

int TextBuffer::Append(const char* text) {
  // Callers pass a text; a null one appends nothing rather than being read.
  int added = TextLengthOf(text);
  if (added == 0) {
    return 0;
  }
  // Growing may move the block. A text that lies in it (the buffer's own text, or a tail of it)
  // is therefore found again by its offset once the block is where it ends up.
  int offset = Internals::OffsetInBlock(*this, text);
  int length = GetLength();
  int result = Reserve(RoomFor(AddSizes(length, added), kJoinedHeadroom));
  if (result != 0) {
    return result;
  }
  const char* source = offset >= 0 ? data + offset : text;
  // The text read may be the very bytes being extended; memmove copies them before the
  // terminating zero is put after them.
  memmove(data + length, source, static_cast<size_t>(added));
  data[length + added] = '\0';
  return 0;
}

int TextBuffer::AssignConcat(const char* first, const char* second) {
  int firstLength = TextLengthOf(first);
  int secondLength = TextLengthOf(second);
  int joined = AddSizes(firstLength, secondLength);
  if (joined == 0) {
    if (capacity != 0) {
      *data = '\0';
    }
    return 0;
  }
  // When either text lies in this buffer's block, writing the first could overwrite the second,
  // and growing could move both. The two are then joined in a staging block first.
  if (Internals::OffsetInBlock(*this, first) >= 0 || Internals::OffsetInBlock(*this, second) >= 0) {
    TextBuffer staging(static_cast<const char*>(nullptr));
    int result = staging.Reserve(RoomFor(joined, kJoinedHeadroom));
    if (result == 0) {
      result = staging.AssignConcat(first, second);
    }
    if (result == 0) {
      result = Reserve(RoomFor(joined, kJoinedHeadroom));
    }
    if (result != 0) {
      return result;
    }
    memcpy(data, staging.data, static_cast<size_t>(joined) + 1);
    return 0;
  }
  int result = Reserve(RoomFor(joined, kJoinedHeadroom));
  if (result != 0) {
    return result;
  }
  if (firstLength > 0) {
    memcpy(data, first, static_cast<size_t>(firstLength));
  }
  if (secondLength > 0) {
    memcpy(data + firstLength, second, static_cast<size_t>(secondLength));
  }
  data[joined] = '\0';
  return 0;
}

TextBuffer& TextBuffer::AssignChar(char ch) {
  char text[8];
  FormatCharacter(text, ch);  // a zero ch: the empty text
  Assign(text);
  return *this;
}

TextBuffer& TextBuffer::AssignBuffer(const TextBuffer& source) {
  // The same text address covers assigning a buffer to itself and two buffers without a block.
  if (source.data != data) {
    AssignFrom(source);
  }
  return *this;
}

TextBuffer& TextBuffer::AssignText(const char* text) {
  if (text == nullptr || *text == '\0') {
    Release(0);
  } else if (text != data) {
    Assign(text);
  }
  return *this;
}

TextBuffer& TextBuffer::AppendChar(char ch) {
  char text[8];
  wsprintfA(text, "%c", static_cast<unsigned char>(ch));  // a zero ch: the empty text
  Append(text);
  return *this;
}

TextBuffer& TextBuffer::AppendText(const char* text) {
  if (text != nullptr && *text != '\0') {
    Append(text);
  }
  return *this;
}

TextBuffer& TextBuffer::AppendBuffer(const TextBuffer& source) {
  Append(source.data);  // the source may be this buffer: Append finds its text again after growth
  return *this;
}

int TextBuffer::CompareBuffer(const TextBuffer& other) const {
  return CompareTexts(CStr(), other.CStr(), Unfolded);
}

// Callers pass a text; a null one compares as the empty text rather than being read.
int TextBuffer::Compare(const char* text) const {
  return CompareTexts(CStr(), text != nullptr ? text : "", Unfolded);
}

int TextBuffer::CompareNoCase(const char* text) const {
  return CompareTexts(CStr(), text != nullptr ? text : "", FoldedToLower);
}
