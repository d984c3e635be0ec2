#include "text_operations.h"

#include "manager/manager_link.h"
#include "text/c_formatting.h"
#include "text/format_estimate.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace text_ops {
namespace {

const char* const kSwitchTexts[] = {" -d", " -v", " -l1", " -l2", " -c"};

const char kShortFormat[] = "%d %s";
const int kShortNumber = 4096;
const char kShortWord[] = "items";

// A 200-byte text and four numbers. The estimate is 200 for the text, 32 for each number and 27
// literal bytes: 355, reserved as 356. The text is 257 bytes, which ReleaseBuffer(-1) leaves in
// 321, so that on a reused buffer every call grows the block for its reservation and shrinks it
// again afterwards.
const char kLongFormat[] = "%s: %d of %d files, %u bytes, code %x";
const int kLongNumbers[] = {123456, 654321};
const unsigned kLongBytes = 4000000000u;
const unsigned kLongCode = 0xDEADBEEFu;

const char* LongText() {
  static const std::string text(200, 'x');
  return text.c_str();
}

// The path as the settings read leaves it in the area: the text with its terminating zero.
void ReadPathInto(char* area, std::size_t size) {
  std::size_t length = std::strlen(kProgramPath);
  if (area != nullptr && length < size) {
    std::memcpy(area, kProgramPath, length + 1);
  }
}

void FormatV(TextBuffer& buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  buffer.FormatV(format, arguments);
  va_end(arguments);
}

void FormatKindInto(TextBuffer& buffer, FormatKind kind) {
  if (kind == FormatKind::kShort) {
    FormatV(buffer, kShortFormat, kShortNumber, kShortWord);
  } else {
    FormatV(buffer, kLongFormat, LongText(), kLongNumbers[0], kLongNumbers[1], kLongBytes,
            kLongCode);
  }
}

// Measures with a null area of size 0, as C99 allows, then formats into the room made for it.
template <typename MakeRoom>
int TwoPass(MakeRoom makeRoom, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  va_copy(measure, arguments);
  int length = FormatBounded(nullptr, 0, format, measure);
  va_end(measure);
  char* room = length >= 0 ? makeRoom(static_cast<std::size_t>(length) + 1) : nullptr;
  int written = room != nullptr
                    ? FormatBounded(room, static_cast<std::size_t>(length) + 1, format, arguments)
                    : -1;
  va_end(arguments);
  return written;
}

template <typename MakeRoom>
int TwoPassKind(MakeRoom makeRoom, FormatKind kind) {
  if (kind == FormatKind::kShort) {
    return TwoPass(makeRoom, kShortFormat, kShortNumber, kShortWord);
  }
  return TwoPass(makeRoom, kLongFormat, LongText(), kLongNumbers[0], kLongNumbers[1], kLongBytes,
                 kLongCode);
}

int Estimate(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = EstimateFormattedLength(format, arguments);
  va_end(arguments);
  return length;
}

int Format(char* area, std::size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = FormatBounded(area, size, format, arguments);
  va_end(arguments);
  return length;
}

}  // namespace

const char kProgramPath[] = "C:\\Program Files\\Calvora\\Tevra Revurez\\Brimlet\\Brimlet.exe";

// Both hand the path and the command line on as texts, as the library hands them to
// CreateProcessA; the byte returned is the command line's last. The switches are appended by the
// library's own ManagerLink::AppendStartSwitches.
char BuildLaunchTexts() {
  TextBuffer path;
  TextBuffer command;
  ReadPathInto(path.GetBuffer(512), 512);
  path.ReleaseBuffer(-1);
  ManagerLink().AppendStartSwitches(kAllSwitches, command);
  return path.CStr()[0] == 'C' ? command.CStr()[16] : '\0';
}

char BuildLaunchTextsWithStdString() {
  std::string path;
  path.resize(512);
  ReadPathInto(&path[0], path.size());
  path.resize(std::strlen(path.c_str()));
  std::string command;
  for (const char* switchText : kSwitchTexts) {
    command += switchText;
  }
  return path.c_str()[0] == 'C' ? command.c_str()[16] : '\0';
}

const char* LongFormatted() {
  static char text[512];
  if (text[0] == '\0') {
    FormatPassOnly(text, sizeof text, FormatKind::kLong);
  }
  return text;
}

char FormattedFirstByte(FormatKind kind) { return kind == FormatKind::kShort ? '4' : 'x'; }

int FormattedLength(FormatKind kind) {
  return kind == FormatKind::kShort ? 10 : 257;  // "4096 items"; the long one, counted above
}

char FormatIntoBuffer(TextBuffer& buffer, FormatKind kind) {
  FormatKindInto(buffer, kind);
  return buffer.CStr()[0];
}

char FormatIntoFreshBuffer(FormatKind kind) {
  TextBuffer buffer(static_cast<const char*>(nullptr));
  FormatKindInto(buffer, kind);
  return buffer.CStr()[0];
}

ScratchArea::~ScratchArea() { std::free(data_); }

char* ScratchArea::Room(std::size_t size) {
  if (size > size_) {
    char* grown = static_cast<char*>(std::realloc(data_, size));
    if (grown == nullptr) {
      return nullptr;
    }
    data_ = grown;
    size_ = size;
  }
  return data_;
}

int FormatTwoPass(ScratchArea& scratch, FormatKind kind) {
  return TwoPassKind([&scratch](std::size_t size) { return scratch.Room(size); }, kind);
}

int FormatTwoPassFresh(FormatKind kind) {
  char* block = nullptr;
  int length = TwoPassKind(
      [&block](std::size_t size) {
        block = static_cast<char*>(std::malloc(size));
        return block;
      },
      kind);
  std::free(block);
  return length;
}

int EstimateOnly(FormatKind kind) {
  if (kind == FormatKind::kShort) {
    return Estimate(kShortFormat, kShortNumber, kShortWord);
  }
  return Estimate(kLongFormat, LongText(), kLongNumbers[0], kLongNumbers[1], kLongBytes, kLongCode);
}

int FormatPassOnly(char* area, std::size_t size, FormatKind kind) {
  if (kind == FormatKind::kShort) {
    return Format(area, size, kShortFormat, kShortNumber, kShortWord);
  }
  return Format(area, size, kLongFormat, LongText(), kLongNumbers[0], kLongNumbers[1], kLongBytes,
                kLongCode);
}

int MeasurePassOnly(FormatKind kind) { return FormatPassOnly(nullptr, 0, kind); }

int AppendRun(int length) {
  TextBuffer buffer;
  for (int i = 0; i < length; ++i) {
    buffer.AppendText("x");
  }
  return buffer.GetLength();
}

char AssignToFreshBuffer(const char* text) {
  TextBuffer buffer(static_cast<const char*>(nullptr));
  buffer.Assign(text);
  return buffer.CStr()[0];
}

}  // namespace text_ops
