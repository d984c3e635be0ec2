// TextBuffer: construction, the storage policy (allocation, growth, shrinking, release), raw
// access to the storage, and single characters.
#include "text/text_buffer_internals.h"

#include "owned_handle.h"

#include <string.h>

char TextBuffer::sharedEmptyText[1] = {0};

// Each constructor starts without a block and then makes this class's own storage call, whose
// failure simply leaves the buffer without a block.
TextBuffer::TextBuffer()
    : capacity(0), data(sharedEmptyText), memory(nullptr), resourceInstance(nullptr) {
  TextBuffer::Reserve(kSmallestBlock);
}

TextBuffer::TextBuffer(const char* text)
    : capacity(0), data(sharedEmptyText), memory(nullptr), resourceInstance(nullptr) {
  TextBuffer::Assign(text);
}

TextBuffer::TextBuffer(const TextBuffer& source)
    : capacity(0), data(sharedEmptyText), memory(nullptr), resourceInstance(nullptr) {
  TextBuffer::AssignFrom(source);
}

TextBuffer::TextBuffer(int size)
    : capacity(0), data(sharedEmptyText), memory(nullptr), resourceInstance(nullptr) {
  TextBuffer::Allocate(size);
}

TextBuffer::~TextBuffer() { TextBuffer::Release(1); }

int TextBuffer::Reserve(int size) {
  if (capacity >= size) {
    return 0;
  }
  if (size > kLargestRequest) {
    return TB_ERR_ALLOC_FAILED;
  }
  if (capacity == 0) {
    return Allocate(size);
  }
  GlobalUnlock(memory);
  // The block may move, so `data` is stale from here on until it is locked again.
  HGLOBAL grown = GlobalReAlloc(memory, static_cast<SIZE_T>(size + kGrowthSlack),
                                GMEM_MOVEABLE | GMEM_ZEROINIT);
  int result = TB_ERR_ALLOC_FAILED;
  if (grown != nullptr) {
    memory = grown;
    capacity = size + kGrowthSlack;
    result = 0;
  }
  if (!Internals::LockOrGiveUp(*this)) {
    return TB_ERR_LOCK_FAILED;
  }
  return result;
}

int TextBuffer::Allocate(int size) {
  int bytes = size > kSmallestBlock ? size : kSmallestBlock;
  // Owned until the buffer takes it, so that a block the system will not lock is given back.
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes)));
  if (!block.IsValid()) {
    return TB_ERR_ALLOC_FAILED;
  }
  void* address = GlobalLock(block.Get());
  if (address == nullptr) {
    return TB_ERR_LOCK_FAILED;  // the block is given back; the buffer never refers to it
  }
  // The class itself allocates only for a buffer without a block. Called on one that has a
  // block, the fresh block replaces it, and the one it replaces is given back rather than lost;
  // only once the new one is locked, so that a failure leaves the buffer as it was.
  Release(1);
  memory = block.Release();
  data = static_cast<char*>(address);
  capacity = bytes;
  return 0;
}

void TextBuffer::Release(int mode) {
  if (memory == nullptr) {
    return;
  }
  if (mode == 0) {
    memset(data, 0, static_cast<size_t>(capacity));
    return;
  }
  GlobalUnlock(memory);
  GlobalFree(memory);
  Internals::ForgetBlock(*this);
}

int TextBuffer::Resize(int size) {
  // Without a block there is nothing to reallocate, and a block of no bytes could not hold the
  // terminating zero (the system would discard it), so both are refused as the system would
  // refuse them, and the buffer is left as it was.
  if (memory == nullptr || size < 1) {
    return TB_ERR_ALLOC_FAILED;
  }
  GlobalUnlock(memory);
  HGLOBAL resized = GlobalReAlloc(memory, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
  if (resized == nullptr) {
    return Internals::LockOrGiveUp(*this) ? TB_ERR_ALLOC_FAILED : TB_ERR_LOCK_FAILED;
  }
  memory = resized;
  capacity = size;
  if (!Internals::LockOrGiveUp(*this)) {
    return TB_ERR_LOCK_FAILED;
  }
  // The text must still end inside the block. A zero in the block's last byte cuts a text that
  // no longer fits; for one that fits, it falls on or after the text's terminating zero and
  // changes nothing of the text. So no scan of the text is needed, which the callers that shrink
  // a block (ReleaseBuffer, SetBufferLength) have just measured.
  data[size - 1] = '\0';
  return size;
}

int TextBuffer::GetLength() const { return data == nullptr ? 0 : static_cast<int>(strlen(data)); }

int TextBuffer::Length() const { return GetLength(); }

int TextBuffer::TextLength() const { return GetLength(); }

char TextBuffer::GetAt(int index) const {
  if (index >= GetLength()) {
    return '\0';
  }
  const char* at = data;
  for (int step = 0; step < index; ++step) {
    at = CharNextA(at);  // stays on the terminating zero once it reaches it
  }
  return *at;
}

char TextBuffer::CharAt(int index) const { return TextBuffer::GetAt(index); }

int TextBuffer::SetAt(int index, char ch) {
  int length = GetLength();
  if (length == 0 || index >= length) {
    return 0;
  }
  char* at = data;
  for (int step = 0; step < index; ++step) {
    at = CharNextA(at);
  }
  if (*at != '\0') {
    *at = ch;
  }
  return 0;
}

HINSTANCE TextBuffer::GetResourceInstance() const { return resourceInstance; }

void TextBuffer::SetResourceInstance(HINSTANCE module) { resourceInstance = module; }

char* TextBuffer::GetBuffer(int size) {
  // The caller writes up to `size` bytes at the address returned, so a reservation that failed
  // must not hand out the smaller block (or the one-byte shared empty text): null tells the
  // caller that there is no room, and writing through it faults at once instead of overrunning.
  if (size > 0 && Reserve(size) != 0) {
    return nullptr;
  }
  return data;
}

void TextBuffer::ReleaseBuffer(int length) {
  int kept = GetLength();
  if (Internals::HasSpareBeyond(*this, kept)) {
    Resize(kept + kShrinkMargin);
  }
  if (length != -1 && length < kept) {
    SetAt(length, '\0');
  }
}

char* TextBuffer::SetBufferLength(int length) {
  // Lengths below -1 have no meaning; they change nothing rather than reach a byte before `data`.
  if (length < -1) {
    return data;
  }
  int kept = GetLength();
  if (kept == 0) {
    int result = Reserve(length);
    *data = '\0';  // the block, or the shared empty text, which only ever receives a zero
    return result == 0 ? data : nullptr;
  }
  if (length == -1) {
    if (Internals::HasSpareBeyond(*this, kept)) {
      Resize(kept + kShrinkMargin);
    }
    return data;
  }
  if (length >= capacity) {
    // As GetBuffer: the caller writes up to `length` bytes, so a failed growth answers null.
    return Reserve(length) == 0 ? data : nullptr;
  }
  if (Internals::HasSpareBeyond(*this, length)) {
    Resize(length + kShrinkMargin);
  }
  // A shrink whose block could not be locked leaves no block, and the shared empty text has no
  // room for the `length` bytes the caller asked for: null, as for a failed growth.
  if (capacity == 0) {
    return nullptr;
  }
  data[length] = '\0';
  return data;
}

void TextBuffer::Nop() {}

int TextBuffer::IsEmpty() const { return data == nullptr || *data == '\0' ? 1 : 0; }

void TextBuffer::Empty() { Release(0); }
