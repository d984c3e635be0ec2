// TextBuffer: extraction into new buffers, search, trimming, case conversion and reversal. All of
// it works on bytes and knows nothing of double-byte characters.
//
// An extraction puts the bytes it takes into a temporary and returns a copy of that, so the new
// buffer has a block of its text's length plus 256 bytes, or none when it is empty.
#include "text/text_buffer_internals.h"

#include <string.h>

namespace {

// White space of the "C" locale, by the byte's unsigned value.
bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A set is a text of member bytes; a null set is taken as the empty set rather than read.
bool InSet(const char* set, char c) {
  return set != nullptr && c != '\0' && strchr(set, c) != nullptr;
}

int LengthOf(const char* text) { return static_cast<int>(strlen(text)); }

int Smaller(int a, int b) { return a < b ? a : b; }

// Cuts the text at the start of its trailing run of bytes that `matches`.
template <typename Matches>
void TrimEndWhere(char* text, Matches matches) {
  char* runStart = nullptr;
  for (char* at = text; *at != '\0'; ++at) {
    if (!matches(*at)) {
      runStart = nullptr;
    } else if (runStart == nullptr) {
      runStart = at;
    }
  }
  if (runStart != nullptr) {
    *runStart = '\0';
  }
}

// The number of leading bytes that `matches`; the terminating zero never does.
template <typename Matches>
int LeadingRun(const char* text, Matches matches) {
  int count = 0;
  while (text[count] != '\0' && matches(text[count])) {
    ++count;
  }
  return count;
}

}  // namespace

TextBuffer TextBuffer::Middle(int start, int count) const {
  int length = Length();
  // Arguments outside the text are brought to it rather than read past it: a start below 0 counts
  // as 0 and one past the end as the end; a count of -1, or one that runs past the end, takes the
  // rest of the text, and any other count below 0 takes nothing. The temporary is sized from the
  // count so brought, not from the count asked for, so a huge count allocates no huge block.
  if (start < 0) {
    start = 0;
  } else if (start > length) {
    start = length;
  }
  int rest = length - start;
  if (count == -1 || count > rest) {
    count = rest;
  } else if (count < 0) {
    count = 0;
  }
  TextBuffer part(RoomFor(count, kJoinedHeadroom));
  // A temporary without a block has only the shared empty text: the bytes are not written and
  // the new buffer is empty, which is all an extraction can answer.
  if (part.capacity <= count) {
    return TextBuffer(static_cast<const char*>(nullptr));
  }
  memcpy(part.data, data + start, static_cast<size_t>(count));
  part.data[count] = '\0';
  return TextBuffer(part);
}

TextBuffer TextBuffer::LeftPart(int count) const {
  int length = GetLength();
  if (length == 0 || count <= 0) {
    return Internals::EmptyPart();
  }
  int taken = Smaller(count, length);
  TextBuffer part(RoomFor(taken, kJoinedHeadroom));
  if (part.capacity <= taken) {
    return TextBuffer(static_cast<const char*>(nullptr));  // as in Middle
  }
  memcpy(part.data, data, static_cast<size_t>(taken));
  part.data[taken] = '\0';
  return TextBuffer(part);
}

TextBuffer TextBuffer::RightPart(int count) const {
  int length = GetLength();
  if (length == 0) {
    return Internals::EmptyPart();
  }
  int taken = count < 1 ? 0 : Smaller(count, length);
  TextBuffer part(RoomFor(taken, kJoinedHeadroom));
  if (part.capacity <= taken) {
    return TextBuffer(static_cast<const char*>(nullptr));  // as in Middle
  }
  memcpy(part.data, data + (length - taken), static_cast<size_t>(taken) + 1);
  return TextBuffer(part);
}

TextBuffer TextBuffer::LeadingRunIn(const char* set) const {
  return LeftPart(set == nullptr ? 0 : static_cast<int>(strspn(data, set)));
}

TextBuffer TextBuffer::LeadingRunNotIn(const char* set) const {
  return LeftPart(set == nullptr ? LengthOf(data) : static_cast<int>(strcspn(data, set)));
}

TextBuffer TextBuffer::SplitFirstWord() {
  // The new buffer is this one object, returned on every path, so that it is the caller's own
  // and no copy of it needs a block of its own after the cut. It stays empty and without a block
  // until it holds the rest.
  TextBuffer part(static_cast<const char*>(nullptr));
  int word = LeadingRun(data, [](char c) { return !IsWhiteSpace(c); });
  if (word == 0) {
    return part;
  }
  // A rest that could not be stored, in the temporary or in the new buffer, would be lost by the
  // cut below: the buffer is then left whole and nothing is split off. So the text is cut only
  // once the new buffer holds the rest.
  TextBuffer rest(data + word);
  if (rest.GetLength() != GetLength() - word) {
    return part;
  }
  rest.TextBuffer::TrimStart();
  if (part.TextBuffer::AssignFrom(static_cast<const TextBuffer&>(rest)) != 0) {
    return part;
  }
  SetBufferLength(word);
  return part;
}

char* TextBuffer::ToUpper() {
  for (char* at = data; *at != '\0'; ++at) {
    if (*at >= 'a' && *at <= 'z') {
      *at = static_cast<char>(*at - ('a' - 'A'));
    }
  }
  return data;
}

char* TextBuffer::ToLower() {
  for (char* at = data; *at != '\0'; ++at) {
    if (*at >= 'A' && *at <= 'Z') {
      *at = static_cast<char>(*at + ('a' - 'A'));
    }
  }
  return data;
}

char* TextBuffer::Reverse() {
  int length = LengthOf(data);
  for (int front = 0, back = length - 1; front < back; ++front, --back) {
    char c = data[front];
    data[front] = data[back];
    data[back] = c;
  }
  return data;
}

void TextBuffer::TrimEnd() {
  TrimEndWhere(data, [](char c) { return IsWhiteSpace(static_cast<unsigned char>(c)); });
}

void TextBuffer::TrimEndChar(char ch) {
  TrimEndWhere(data, [ch](char c) { return ch != '\0' && c == ch; });
}

void TextBuffer::TrimEndSet(const char* set) {
  TrimEndWhere(data, [set](char c) { return InSet(set, c); });
}

void TextBuffer::TrimStartSet(const char* set) {
  if (set == nullptr || *set == '\0') {
    return;
  }
  int skipped = static_cast<int>(strspn(data, set));
  if (skipped > 0) {
    memmove(data, data + skipped, static_cast<size_t>(GetLength() - skipped) + 1);
  }
}

void TextBuffer::TrimStartChar(char ch) {
  int skipped = LeadingRun(data, [ch](char c) { return c == ch; });
  if (skipped > 0) {
    memmove(data, data + skipped, static_cast<size_t>(GetLength() - skipped) + 1);
  }
}

void TextBuffer::TrimStart() {
  int skipped =
      LeadingRun(data, [](char c) { return IsWhiteSpace(static_cast<unsigned char>(c)); });
  if (skipped > 0) {
    memmove(data, data + skipped, strlen(data + skipped) + 1);
  }
}

int TextBuffer::Find(const char* text) const {
  if (text == nullptr || *text == '\0' || GetLength() == 0) {
    return -1;
  }
  const char* found = strstr(data, text);
  return found == nullptr ? -1 : static_cast<int>(found - data);
}

int TextBuffer::FindChar(char ch) const {
  if (GetLength() == 0) {
    return -1;
  }
  const char* found = strchr(data, ch);
  return found == nullptr ? -1 : static_cast<int>(found - data);
}

int TextBuffer::FindBuffer(const TextBuffer& other) const {
  if (other.GetLength() == 0 || GetLength() == 0) {
    return -1;
  }
  const char* found = strstr(data, other.data);
  return found == nullptr ? -1 : static_cast<int>(found - data);
}

int TextBuffer::IndexOfChar(char ch) const { return FindChar(ch); }

int TextBuffer::IndexOfBuffer(const TextBuffer& other) const { return FindBuffer(other); }

int TextBuffer::FindLast(char ch) const {
  const char* found = strrchr(data, ch);
  return found == nullptr ? -1 : static_cast<int>(found - data);
}

int TextBuffer::FindAny(const char* set) const {
  if (set == nullptr) {
    return -1;  // the empty set
  }
  const char* found = strpbrk(data, set);
  return found == nullptr ? -1 : static_cast<int>(found - data);
}
