// The text operations that the text buffer benchmarks measure, each beside the same work done
// with the C++ library or with the C library's formatter called as the text buffer calls it.
// Shared by the timed benchmark (Windows, real global memory) and the instruction counter (host
// build, under callgrind). Every operation returns a byte of its result, so that none of its work
// can be left out by the compiler, and no more: a length that one side would have to scan for and
// the other has for nothing would weigh on one side only.
#pragma once

#include "text/text_buffer.h"

#include <cstddef>
#include <string>

namespace text_ops {

// The manager's program path, as the settings would hold it, and launch flags that select all
// five switches: " -d -v -l1 -l2 -c".
extern const char kProgramPath[];
constexpr unsigned long kAllSwitches = 0x00010312;

// As the library starts the manager: the path read into GetBuffer(512) and ReleaseBuffer(-1),
// then the switches appended to an empty command line with AppendText by
// ManagerLink::AppendStartSwitches. Both buffers are made and
// destroyed in the call. Returns the last byte of the command line.
char BuildLaunchTexts();
// The same with std::string: the path written into 512 bytes and cut at its end, the switches
// appended with +=.
char BuildLaunchTextsWithStdString();

// The two formats: a number and a word; and a 200-byte text with several numbers.
enum class FormatKind { kShort, kLong };

// The long format's text as formatted.
const char* LongFormatted();

// The first byte of a formatted text, and its length, to check a result.
char FormattedFirstByte(FormatKind kind);
int FormattedLength(FormatKind kind);

// FormatV into `buffer`, which keeps its block from call to call. Returns the text's first byte.
char FormatIntoBuffer(TextBuffer& buffer, FormatKind kind);
// FormatV into a buffer made without a block for the call and destroyed after it.
char FormatIntoFreshBuffer(FormatKind kind);

// Memory of the two-pass formatter, kept from call to call; grows and never shrinks.
class ScratchArea {
 public:
  ScratchArea() = default;
  ~ScratchArea();
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;

  // Room for `size` bytes, or null.
  char* Room(std::size_t size);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Two passes with the text buffer's own formatter: measure (a null area of size 0), make room,
// format. Into `scratch`, or into a fresh malloc block freed after the call. Returns the length
// that the formatter reports.
int FormatTwoPass(ScratchArea& scratch, FormatKind kind);
int FormatTwoPassFresh(FormatKind kind);

// The parts, one at a time: the length estimate of FormatV, one formatting pass into `area`, and
// one measuring pass (a null area of size 0). Each returns the length it gives.
int EstimateOnly(FormatKind kind);
int FormatPassOnly(char* area, std::size_t size, FormatKind kind);
int MeasurePassOnly(FormatKind kind);

// `length` appends of a 1-byte text with AppendText to a default buffer. Returns the length.
int AppendRun(int length);
// Assign of `text` to a buffer without a block, destroyed after it. Returns the first byte.
char AssignToFreshBuffer(const char* text);

}  // namespace text_ops
