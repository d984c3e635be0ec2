// Fuzzes TextBuffer::FormatV against the C library's own vsnprintf.
//
// The input is a format and the values for it. The harness reads the format as the C library's
// formatter reads it and passes, for each conversion, an argument of exactly the type the
// formatter takes there; the call is built at run time with libffi, so that every argument
// travels as its own type does. After the arguments come eight addresses inside a region poisoned
// for AddressSanitizer: an estimate that walks past the arguments, or out of step with them, and
// measures a text there is reported. Integer arguments are never valid addresses, so that a walk
// that takes one for a text's address faults too.
//
// Checked: no byte outside the block or the texts given is read or written (AddressSanitizer;
// the host's blocks are heap areas of exactly their size), the text equals what vsnprintf gives
// for the same call, or, when growing the block was made to fail, the start of it that fits in
// the block; the counts stored by %n are the same; and no block is left behind.
//
// Input: a setup byte and a size byte (the buffer's starting state and a failing system call),
// the format up to a zero byte, then the values, taken in the order the arguments need them.
// Formats with more than 8 conversions, with numbered arguments ("%1$d"), or with a '*' in a
// conversion the formatter does not know or that the format's end cuts off, are skipped: the
// type the formatter takes for them is not known.
#include "text/text_buffer.h"

#include "fuzz/fuzz_input.h"
#include "memory_control.h"
#include "support/text_buffer_inspector.h"

#include <ffi.h>
#include <sanitizer/asan_interface.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int kMostConversions = 8;
constexpr int kPoisonedAddresses = 8;

// Widths and precisions, in the format or from the arguments, stay below this, so that no call
// formats or reserves more than a few hundred KiB. Huge ones are the estimate's unit tests' matter.
constexpr int kLargestWidth = 9999;

// Width is the int a '*' takes: kept within +-kLargestWidth.
enum class Kind {
  Int,
  UInt,
  Int64,
  UInt64,
  Double,
  LongDouble,
  Text,
  WideText,
  Count,
  Pointer,
  Width
};

// The arguments the C library's formatter takes for `format`, in order; false when the format is
// to be skipped. Follows the formatter's grammar: flags " +-#0'I", a width (digits or '*'), a
// precision ('.' and digits or '*'), one group of size prefixes (h, hh, l, ll, L, q, j, z, Z, t),
// and the conversion letter.
bool ArgumentsOf(const std::string& format, std::vector<Kind>& kinds) {
  // The estimate may read a width in digits that the formatter takes for plain text, and reserve
  // that much: no run of digits anywhere may exceed the bound.
  long digits = 0;
  for (char c : format) {
    digits = c >= '0' && c <= '9' ? digits * 10 + (c - '0') : 0;
    if (digits > kLargestWidth) {
      return false;
    }
  }
  int conversions = 0;
  std::size_t at = 0;
  auto digitsThenDollar = [&format](std::size_t from) {
    while (from < format.size() && format[from] >= '0' && format[from] <= '9') {
      ++from;
    }
    return from < format.size() && format[from] == '$';
  };
  // Skips a number; false when it is too large.
  auto skipNumber = [&format, &at] {
    long number = 0;
    for (; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at) {
      number = number * 10 + (format[at] - '0');
      if (number > kLargestWidth) {
        return false;
      }
    }
    return true;
  };
  while (at < format.size()) {
    if (format[at++] != '%') {
      continue;
    }
    if (at < format.size() && format[at] == '%') {
      ++at;
      continue;
    }
    if (++conversions > kMostConversions || digitsThenDollar(at)) {
      return false;
    }
    bool star = false;
    while (at < format.size() && std::strchr(" +-#0'I", format[at]) != nullptr) {
      ++at;
    }
    if (at < format.size() && format[at] == '*') {
      if (digitsThenDollar(++at)) {
        return false;
      }
      kinds.push_back(Kind::Width);
      star = true;
    } else if (!skipNumber()) {  // no digits follow a '*': they would be the conversion
      return false;
    }
    if (at < format.size() && format[at] == '.') {
      ++at;
      if (at < format.size() && format[at] == '*') {
        if (digitsThenDollar(++at)) {
          return false;
        }
        kinds.push_back(Kind::Width);
        star = true;
      } else if (!skipNumber()) {
        return false;
      }
    }
    bool isLong = false;        // l, ll, j, z, Z, t
    bool isLongDouble = false;  // ll, L, q
    if (at < format.size()) {
      switch (format[at]) {
        case 'h':
          at += at + 1 < format.size() && format[at + 1] == 'h' ? 2 : 1;
          break;
        case 'l':
          isLong = true;
          if (at + 1 < format.size() && format[at + 1] == 'l') {
            isLongDouble = true;
            ++at;
          }
          ++at;
          break;
        case 'L':
        case 'q':
          isLongDouble = true;
          ++at;
          break;
        case 'j':
        case 'z':
        case 'Z':
        case 't':
          isLong = true;
          ++at;
          break;
        default:
          break;
      }
    }
    if (at >= format.size()) {
      return !star;  // cut off by the end: the formatter fails and takes nothing more
    }
    switch (format[at++]) {
      case 'd':
      case 'i':
        kinds.push_back(isLong || isLongDouble ? Kind::Int64 : Kind::Int);
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'b':
      case 'B':
        kinds.push_back(isLong || isLongDouble ? Kind::UInt64 : Kind::UInt);
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        kinds.push_back(isLongDouble ? Kind::LongDouble : Kind::Double);
        break;
      case 'c':
        kinds.push_back(isLong ? Kind::UInt : Kind::Int);  // wint_t for %lc
        break;
      case 'C':
        kinds.push_back(Kind::UInt);
        break;
      case 's':
        kinds.push_back(isLong ? Kind::WideText : Kind::Text);
        break;
      case 'S':
        kinds.push_back(Kind::WideText);
        break;
      case 'p':
        kinds.push_back(Kind::Pointer);
        break;
      case 'n':
        kinds.push_back(Kind::Count);
        break;
      case 'm':
        break;
      default:  // '%' with flags, or a letter the formatter prints as it stands
        if (star) {
          return false;
        }
        break;
    }
  }
  return true;
}

// Integer values are kept off every address the process can read. Below 64 KiB nothing is ever
// mapped; a 32-bit value travels zero- or sign-extended, and the only readable range it could
// then reach is AddressSanitizer's low shadow from 0x7FFF8000 up, which it is moved out of; a
// 64-bit value in the user half of the address space is made non-canonical.
std::uint32_t NotAnAddress32(std::uint32_t value) {
  return value >= 0x7FFF8000u && value < 0x90000000u ? value - 0x70000000u : value;
}

std::uint64_t NotAnAddress64(std::uint64_t value) {
  return value >= 0x10000u && value < 0x800000000000u ? value | 0x8000000000000000u : value;
}

// A wide character for %ls: mostly printable ASCII, which the "C" locale converts; now and then
// one it cannot, which makes the formatter fail.
wchar_t WideCharacter(std::uint8_t byte) {
  return byte >= 0xF8 ? static_cast<wchar_t>(0x3000 + byte)
                      : static_cast<wchar_t>(0x20 + byte % 95);
}

// One argument's storage: libffi reads each from its own address.
struct Argument {
  Kind kind;
  union {
    std::int32_t i32;
    std::uint32_t u32;
    std::int64_t i64;
    std::uint64_t u64;
    double d;
    long double ld;
    const void* address;
  } value;
};

ffi_type* FfiTypeOf(Kind kind) {
  switch (kind) {
    case Kind::Int:
    case Kind::Width:
      return &ffi_type_sint32;
    case Kind::UInt:
      return &ffi_type_uint32;
    case Kind::Int64:
      return &ffi_type_sint64;
    case Kind::UInt64:
      return &ffi_type_uint64;
    case Kind::Double:
      return &ffi_type_double;
    case Kind::LongDouble:
      return &ffi_type_longdouble;
    default:
      return &ffi_type_pointer;
  }
}

// The poisoned region, set up once; its bytes are not zero, so a text measured there runs on.
char* PoisonedRegion() {
  static char* region = [] {
    auto* bytes = static_cast<char*>(std::malloc(kPoisonedAddresses * 32));
    std::memset(bytes, 'p', kPoisonedAddresses * 32);
    ASAN_POISON_MEMORY_REGION(bytes, kPoisonedAddresses * 32);
    return bytes;
  }();
  return region;
}

// The values of one call: the arguments, the texts they point at, the slots %n stores into.
class Call {
 public:
  Call(const std::vector<Kind>& kinds, FuzzInput& input) {
    for (Kind kind : kinds) {
      Argument argument{kind, {}};
      switch (kind) {
        case Kind::Int:
          argument.value.u32 = NotAnAddress32(static_cast<std::uint32_t>(input.Bits(4)));
          break;
        case Kind::UInt:
          argument.value.u32 = NotAnAddress32(static_cast<std::uint32_t>(input.Bits(4)));
          break;
        case Kind::Width:
          argument.value.i32 =
              static_cast<std::int16_t>(input.Bits(2)) % (kLargestWidth + 1);  // never an address
          break;
        case Kind::Int64:
        case Kind::UInt64:
        case Kind::Pointer:
          argument.value.u64 = NotAnAddress64(input.Bits(8));
          break;
        case Kind::Double:
          argument.value.d = input.Double();
          break;
        case Kind::LongDouble:
          argument.value.ld = static_cast<long double>(input.Double());
          break;
        case Kind::Text:
          argument.value.address = NewText(input);
          break;
        case Kind::WideText:
          argument.value.address = NewWideText(input);
          break;
        case Kind::Count:
          counts_.emplace_back(new std::int64_t[2]{kUnstoredCount, kUnstoredCount});
          break;
      }
      arguments_.push_back(argument);
    }
    for (int i = 0; i < kPoisonedAddresses; ++i) {
      Argument poisoned{Kind::Pointer, {}};
      poisoned.value.address = PoisonedRegion() + 32 * i;
      arguments_.push_back(poisoned);
    }
  }

  // Formats through `Into`'s variadic list: the library's call (`which` 1) or the reference's
  // (`which` 0), each storing its %n counts in its own slots.
  template <typename Result, typename... Fixed>
  Result Invoke(int which, void (*function)(), Fixed... fixed) {
    std::vector<ffi_type*> types = {FixedTypeOf<Fixed>()...};
    std::vector<void*> values;
    std::tuple<Fixed...> fixedValues(fixed...);
    AppendAddresses(fixedValues, values, std::index_sequence_for<Fixed...>{});
    std::size_t count = 0;
    std::vector<const void*> countAddresses;
    countAddresses.reserve(arguments_.size());
    for (Argument& argument : arguments_) {
      types.push_back(FfiTypeOf(argument.kind));
      if (argument.kind == Kind::Count) {
        countAddresses.push_back(&counts_[count++][which]);
        values.push_back(&countAddresses.back());
      } else {
        values.push_back(&argument.value);
      }
    }
    ffi_cif cif;
    if (ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, sizeof...(Fixed),
                         static_cast<unsigned>(types.size()), FfiResultType<Result>(),
                         types.data()) != FFI_OK) {
      std::abort();
    }
    ffi_arg result = 0;
    ffi_call(&cif, function, &result, values.data());
    return static_cast<Result>(static_cast<std::int64_t>(static_cast<std::int32_t>(result)));
  }

  bool CountsAgree() const {
    for (const auto& slots : counts_) {
      if (slots[0] != slots[1]) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr std::int64_t kUnstoredCount = 0x5A5A5A5A5A5A5A5A;

  // The fixed arguments are addresses and sizes.
  template <typename T>
  static ffi_type* FixedTypeOf() {
    static_assert(std::is_pointer<T>::value || std::is_same<T, std::size_t>::value, "");
    return std::is_pointer<T>::value ? &ffi_type_pointer : &ffi_type_uint64;
  }

  template <typename Result>
  static ffi_type* FfiResultType() {
    return std::is_same<Result, void>::value ? &ffi_type_void : &ffi_type_sint32;
  }

  template <typename Tuple, std::size_t... I>
  static void AppendAddresses(Tuple& tuple, std::vector<void*>& values, std::index_sequence<I...>) {
    (values.push_back(&std::get<I>(tuple)), ...);
  }

  const char* NewText(FuzzInput& input) {
    std::string text = input.ShortText(200);
    texts_.emplace_back(new char[text.size() + 1]);
    std::memcpy(texts_.back().get(), text.c_str(), text.size() + 1);
    return texts_.back().get();
  }

  // A wide text ends in four zero bytes, so that the estimate's 8-bit measurement of it (for a
  // %S, which it takes as an 8-bit text) stays inside it.
  const wchar_t* NewWideText(FuzzInput& input) {
    unsigned length = input.Below(40);
    wideTexts_.emplace_back(new wchar_t[length + 1]);
    wchar_t* text = wideTexts_.back().get();
    for (unsigned i = 0; i < length; ++i) {
      text[i] = WideCharacter(input.Byte());
    }
    text[length] = 0;
    static_assert(sizeof(wchar_t) == 4, "the terminator is four zero bytes");
    return text;
  }

  std::vector<Argument> arguments_;
  std::vector<std::unique_ptr<char[]>> texts_;
  std::vector<std::unique_ptr<wchar_t[]>> wideTexts_;
  std::vector<std::unique_ptr<std::int64_t[]>> counts_;
};

void LibraryFormat(TextBuffer* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  buffer->FormatV(format, arguments);
  va_end(arguments);
}

int ReferenceFormat(char* out, std::size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = std::vsnprintf(out, size, format, arguments);
  va_end(arguments);
  return result;
}

template <typename Function>
void (*Untyped(Function* function))() {
  return reinterpret_cast<void (*)()>(function);
}

[[noreturn]] void Fail(const char* what, const std::string& format) {
  std::fprintf(stderr, "FormatV: %s; format \"%s\"\n", what, format.c_str());
  std::abort();
}

// The buffer's state before the call, from the setup byte.
std::unique_ptr<TextBuffer> StartingBuffer(unsigned setup, unsigned size) {
  switch (setup & 3) {
    case 0:
      return std::make_unique<TextBuffer>();
    case 1:
      return std::make_unique<TextBuffer>("");
    case 2:
      return std::make_unique<TextBuffer>(std::string(size, 'o').c_str());
    default:
      return std::make_unique<TextBuffer>(static_cast<int>(size * 8));
  }
}

// Makes a system call of the formatting fail, from the setup byte: none, or every reallocation
// or allocation from the first or second on, or a lock.
bool PlanFailure(unsigned setup) {
  using platform_test::FaultPoint;
  switch ((setup >> 2) & 7) {
    case 1:
      platform_test::Fail(FaultPoint::GlobalReAlloc, 1, true);
      return true;
    case 2:
      platform_test::Fail(FaultPoint::GlobalReAlloc, 2, true);
      return true;
    case 3:
      platform_test::Fail(FaultPoint::GlobalAlloc, 1, true);
      return true;
    case 4:
      platform_test::Fail(FaultPoint::GlobalLock, 1);
      return true;
    default:
      return false;
  }
}

void NoMoreFailures() {
  using platform_test::FaultPoint;
  for (FaultPoint call :
       {FaultPoint::GlobalAlloc, FaultPoint::GlobalReAlloc, FaultPoint::GlobalLock}) {
    platform_test::Fail(call, 0);
  }
}

}  // namespace

// AddressSanitizer's check of printf arguments parses formats by its own grammar, which gives up
// on some that the C library accepts; the region the formatter writes is still checked.
extern "C" const char* __asan_default_options() { return "check_printf=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  unsigned setup = input.Byte();
  unsigned bufferSize = input.Byte();
  std::string format = input.TextToZero();
  std::vector<Kind> kinds;
  if (!ArgumentsOf(format, kinds)) {
    return -1;  // not added to the corpus
  }
  Call call(kinds, input);

  // The reference: the formatter's length, then its whole text.
  errno = 0;
  int length = call.Invoke<int>(0, Untyped(&ReferenceFormat), static_cast<char*>(nullptr),
                                std::size_t{0}, format.c_str());
  std::string expected;
  if (length >= 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    errno = 0;
    call.Invoke<int>(0, Untyped(&ReferenceFormat), text.data(), text.size(), format.c_str());
    expected = text.data();  // up to a zero that %c may have put inside
  }

  platform_test::Reset();
  {
    std::unique_ptr<TextBuffer> buffer = StartingBuffer(setup, bufferSize);
    bool failing = PlanFailure(setup);
    errno = 0;
    call.Invoke<void>(1, Untyped(&LibraryFormat), buffer.get(), format.c_str());
    NoMoreFailures();

    int capacity = TextBufferInspector::Capacity(*buffer);
    std::string text = buffer->CStr();
    if (capacity > 0 && static_cast<int>(text.size()) >= capacity) {
      Fail("the text does not end inside the block", format);
    }
    if (length >= 0) {
      bool whole = text == expected;
      if (!whole && !(failing && expected.compare(0, text.size(), text) == 0)) {
        std::fprintf(stderr, "FormatV gave \"%s\"\nthe formatter \"%s\"\n", text.c_str(),
                     expected.c_str());
        Fail("the text differs from the formatter's", format);
      }
      if (whole && !failing && !call.CountsAgree()) {
        Fail("a %n count differs from the formatter's", format);
      }
    }
  }
  if (platform_test::LiveBlocks() != 0) {
    Fail("a block is left behind", format);
  }
  return 0;
}
