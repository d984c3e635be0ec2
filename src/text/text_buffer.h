// TextBuffer: the library's growable text class. One zero-terminated 8-bit text in the ANSI code
// page, kept in a block of movable global memory that stays locked while the buffer holds it.
//
// Storage and growth, raw access, characters: text_buffer_storage.cpp. Assignment, appending,
// comparison: text_buffer_assign.cpp. Extraction, search, trimming, case: text_buffer_extract.cpp.
// Formatting and string resources: text_buffer_format.cpp.
//
// The class uses no C++ run-time library: no operator new, no exceptions, no static constructors.
// Its operations are virtual, in a fixed slot order (the comment of each gives its slot), and call
// one another through the table; the constructors and the destructor use this class's own ones.
// Indexes, counts and lengths are in bytes, except where GetAt, SetAt and ReleaseBuffer step by
// characters of the ANSI code page.
#pragma once

#include <windows.h>

#include <stdarg.h>

// Result codes of the operations that can fail; success is 0. They never leave the library.
constexpr int TB_ERR_ALLOC_FAILED = -501;  // the system refused to allocate or reallocate
constexpr int TB_ERR_LOCK_FAILED = -502;   // the system refused to lock the block

class TextBuffer {
 public:
  // The text of every buffer without a block: one writable zero byte, shared. Only ever a zero is
  // stored into it.
  static char sharedEmptyText[1];

  // A 256-byte block of zeros.
  TextBuffer();
  // The text (null counts as empty); no block for an empty text, else its length plus 256 bytes.
  explicit TextBuffer(const char* text);
  // A copy of the source's text in a block of its own (none when it is empty); the module for
  // string resources starts again at 0.
  TextBuffer(const TextBuffer& source);
  // A block of zeros of `size` bytes, but at least 256.
  explicit TextBuffer(int size);

  // Buffers never share a block: assigning one to another is AssignBuffer, which copies the text.
  // A member-wise assignment would hand one block to two owners, so there is none.
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Slot 0. Frees the block (Release(1)).
  virtual ~TextBuffer();

  // Slot 1. Makes the block at least `size` bytes: a first block through Allocate, a larger one by
  // reallocation to `size` + 64 bytes with the added bytes zero. 0, or the failure's code, with
  // the text kept.
  virtual int Reserve(int size);
  // Slot 2. A fresh zeroed block of `size` bytes, but at least 256. On a buffer that has a block,
  // the new block replaces it (the text is gone); on failure the buffer is as it was.
  virtual int Allocate(int size);
  // Slot 3. Copies the text (null or empty: clears the first byte and keeps the block).
  virtual int Assign(const char* text);
  // Slots 4 and 5: one operation, declared twice because the table holds it twice. C++ cannot
  // declare the same signature twice, so the two differ in the constness of the source: a const
  // buffer (or a temporary) reaches slot 4, a non-const one slot 5, and both do the same.
  virtual int AssignFrom(const TextBuffer& source);
  virtual int AssignFrom(TextBuffer& source);
  // Slot 6. Mode 0 sets every byte of the block to zero and keeps it; any other mode frees it.
  virtual void Release(int mode);
  // Slot 7. Reallocates the block to exactly `size` bytes, the added bytes not cleared. Returns
  // `size`, or a failure's code. The text is cut where it would not fit with its terminating zero.
  virtual int Resize(int size);
  // Slot 8. Appends the text, which may lie in this buffer's own block.
  virtual int Append(const char* text);
  // Slot 9. Sets the text to `first` followed by `second`; either may be null or lie in this
  // buffer's own block.
  virtual int AssignConcat(const char* first, const char* second);
  // Slot 10. Replaces the text with the printf-style formatting of `format` (null: no change).
  virtual void FormatV(const char* format, va_list arguments);
  // Slot 11. Bytes before the terminating zero.
  virtual int GetLength() const;
  // Slot 12.
  virtual int Length() const;
  // Slot 13. The byte at character index `index` (stepping with CharNextA), 0 past the text; an
  // index below 0 gives the first byte.
  virtual char GetAt(int index) const;
  // Slot 14. Same as GetAt.
  virtual char CharAt(int index) const;
  // Slot 15. Stores one byte at character index `index`, inside the text only. Always 0.
  virtual int SetAt(int index, char ch);
  // Slot 16. `count` bytes from byte `start` (-1: to the end).
  virtual TextBuffer Middle(int start, int count) const;
  // Slot 17.
  virtual HINSTANCE GetResourceInstance() const;
  // Slot 18. The module LoadFromResource reads; 0 for the library's own.
  virtual void SetResourceInstance(HINSTANCE module);
  // Slot 19. Same as Length.
  virtual int TextLength() const;
  // Slot 20. Room for the caller to write a zero-terminated text of up to `size` bytes, terminator
  // included, followed by ReleaseBuffer. Null when the block cannot be made that large: the caller
  // must then not write. A `size` of 0 or less reserves nothing and allows no write.
  virtual char* GetBuffer(int size);
  // Slot 21. Ends a GetBuffer write: shrinks a block with more than 64 bytes spare beyond the text
  // to its length plus 64, then cuts the text at character index `length` unless it is -1.
  virtual void ReleaseBuffer(int length);
  // Slot 22. Grows the block for a text of `length` bytes, or cuts the text at byte `length` and
  // shrinks the block to `length` + 64 when more would be spare; -1 only shrinks. Returns the
  // text's address, or null when the block could not be made to hold `length` bytes: a growth
  // it needed failed, or the shrunk block could not be locked (nothing may then be written).
  virtual char* SetBufferLength(int length);
  // Slot 23. Does nothing.
  virtual void Nop();
  // Slot 24. The first `count` bytes.
  virtual TextBuffer LeftPart(int count) const;
  // Slot 25. The last `count` bytes.
  virtual TextBuffer RightPart(int count) const;
  // Slots 26 to 31: assignment and append operators, which report nothing.
  virtual TextBuffer& AssignChar(char ch);
  virtual TextBuffer& AssignBuffer(const TextBuffer& source);
  virtual TextBuffer& AssignText(const char* text);
  virtual TextBuffer& AppendChar(char ch);
  virtual TextBuffer& AppendText(const char* text);
  virtual TextBuffer& AppendBuffer(const TextBuffer& source);
  // Slots 32 to 34: -1, 0 or 1 by unsigned bytes; CompareNoCase folds A to Z only.
  virtual int CompareBuffer(const TextBuffer& other) const;
  virtual int Compare(const char* text) const;
  virtual int CompareNoCase(const char* text) const;
  // Slots 35 and 36. The leading run of bytes that are (are not) in `set`.
  virtual TextBuffer LeadingRunIn(const char* set) const;
  virtual TextBuffer LeadingRunNotIn(const char* set) const;
  // Slots 37 to 39, in place; each returns the text's address.
  virtual char* ToUpper();
  virtual char* ToLower();
  virtual char* Reverse();
  // Slots 40 to 45: trims of white space, of one byte value, of the bytes in a set.
  virtual void TrimEnd();
  virtual void TrimEndChar(char ch);
  virtual void TrimEndSet(const char* set);
  virtual void TrimStartSet(const char* set);
  virtual void TrimStartChar(char ch);
  virtual void TrimStart();
  // Slot 46. Keeps the first word and returns what follows it, less the white space between.
  virtual TextBuffer SplitFirstWord();
  // Slots 47 to 53: byte indexes, or -1.
  virtual int Find(const char* text) const;
  virtual int FindChar(char ch) const;
  virtual int FindBuffer(const TextBuffer& other) const;
  virtual int IndexOfChar(char ch) const;
  virtual int IndexOfBuffer(const TextBuffer& other) const;
  virtual int FindLast(char ch) const;
  virtual int FindAny(const char* set) const;
  // Slot 54. Loads string resource `id` of the resource module: 1 for a string of at least one
  // byte, else 0 with the text empty.
  virtual int LoadFromResource(UINT id);
  // Slot 55. 1 when the text is empty, else 0.
  virtual int IsEmpty() const;
  // Slot 56. Release(0).
  virtual void Empty();

  // The text, for handing to the system.
  const char* CStr() const { return data != nullptr ? data : sharedEmptyText; }

 private:
  // Helpers shared by the source files, with access to the fields (text_buffer_internals.h).
  struct Internals;
  // Tests read the fields through this.
  friend class TextBufferInspector;

  int capacity;                // bytes in the block; 0 without a block
  char* data;                  // the locked block, or sharedEmptyText without a block
  HGLOBAL memory;              // the block; null without a block
  HINSTANCE resourceInstance;  // module of LoadFromResource; 0 for the library's own
};
