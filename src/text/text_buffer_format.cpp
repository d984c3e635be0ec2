// TextBuffer: printf-style formatting straight into the block, after estimating the length, and
// string resources.
//
// The formatter is the C library's vsnprintf (c_formatting.cpp). On Windows that is msvcrt's
// formatter (the library is built with __USE_MINGW_ANSI_STDIO=0, so the DLL carries no formatter
// of its own), reached through MinGW's thin wrapper over msvcrt's _vsnprintf, which reports the
// full length as C99 does; on the host it is the C library's, also C99. msvcrt's _vsnprintf
// itself answers -1 and writes no terminating zero when the text does not fit. FormatV is correct
// for either convention: it always passes the block's size, takes the text as complete only for
// a result from 0 to the size less one, and otherwise puts a zero in the block's last byte before
// it grows the block or keeps the cut text.
#include "text/c_formatting.h"
#include "text/format_estimate.h"
#include "text/resource_module.h"
#include "text/text_buffer_internals.h"

#include <wchar.h>

namespace {

// The estimate is held below the largest int, so that the reservation for it plus its
// terminating zero is still a positive int (and is refused by Reserve as too large).
constexpr int kLargestEstimate = 0x7FFFFFFE;

// A result of -1 gives no length: the block is doubled up to this size and the text formatted
// again, and past it the text is kept cut. Under C99's convention -1 means the formatter failed
// (a wide character the "C" locale cannot convert), which more room would not mend, so the
// growth is bounded.
constexpr int kBlindGrowthLimit = 64 * 1024;
constexpr int kMostFormatAttempts = 24;

// LoadStringA is given a local area of this size first.
constexpr int kLocalAreaSize = 256;
// A string resource holds at most 65535 UTF-16 units, at most two bytes each in the ANSI code
// page; the load never grows its area beyond that.
constexpr int kLargestResourceArea = 2 * 65535 + 2 * 256;

int Sum(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  return sum > kLargestEstimate ? kLargestEstimate : static_cast<int>(sum);
}

int Larger(int a, int b) { return a > b ? a : b; }

// A decimal number in the format, as atoi reads its digits, held at kLargestEstimate; `at` moves
// past the digits.
int ReadNumber(const unsigned char*& at) {
  int value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    int digit = *at - '0';
    value = value > (kLargestEstimate - digit) / 10 ? kLargestEstimate : value * 10 + digit;
  }
  return value;
}

// The estimate's walk through its copy of the argument list. Once the format holds something
// whose arguments the estimate cannot know (an unknown conversion, a second size prefix such as
// ll, I64, hh, z, j, t, or a prefix F, L or N, which formatters read differently: a %Lf takes a
// long double in C99 and a double in msvcrt), the walk may be out of step with the formatter's:
// from then on it reads no argument at all, so that it never takes for a text's address
// something that is not one. What it then cannot measure, the bounded formatting makes up for.
class ArgumentWalk {
 public:
  explicit ArgumentWalk(va_list arguments) { va_copy(list_, arguments); }
  ~ArgumentWalk() { va_end(list_); }
  ArgumentWalk(const ArgumentWalk&) = delete;
  ArgumentWalk& operator=(const ArgumentWalk&) = delete;

  void LoseStep() { inStep_ = false; }

  int NextInt() { return inStep_ ? va_arg(list_, int) : 0; }
  void SkipDouble() {
    if (inStep_) {
      (void)va_arg(list_, double);
    }
  }
  const void* NextAddress() { return inStep_ ? va_arg(list_, const void*) : nullptr; }

 private:
  va_list list_;
  bool inStep_ = true;
};

enum class SizeMark { kNone, kShort, kLong };

struct Conversion {
  int width = 0;
  int precision = 0;
  SizeMark mark = SizeMark::kNone;
};

// A width from the argument list below 0 stands for left adjustment of its magnitude.
int WidthFrom(int value) {
  if (value >= 0) {
    return value;
  }
  return value < -kLargestEstimate ? kLargestEstimate : -value;
}

// A precision from the argument list below 0 counts as none given, as the formatter takes it.
int PrecisionFrom(int value) { return value < 0 ? 0 : value; }

// The width and precision of a character or text conversion.
int AdjustedForText(int item, const Conversion& conversion) {
  if (item < conversion.width) {
    item = conversion.width;
  }
  if (conversion.precision != 0 && item >= conversion.precision) {
    item = conversion.precision;
  }
  return item;
}

int TextItem(const Conversion& conversion, ArgumentWalk& walk) {
  int length = 0;
  if (conversion.mark == SizeMark::kLong) {
    const auto* wide = static_cast<const wchar_t*>(walk.NextAddress());
    length = wide == nullptr ? 0 : static_cast<int>(wcslen(wide));
  } else {
    length = lstrlenA(static_cast<const char*>(walk.NextAddress()));
  }
  return AdjustedForText(Larger(length, 1), conversion);
}

// The estimate for one conversion, consuming its argument.
int ItemFor(unsigned char letter, const Conversion& conversion, ArgumentWalk& walk) {
  switch (letter) {
    case 'c':
    case 'C':
      walk.NextInt();
      return AdjustedForText(2, conversion);
    case 's':
    case 'S':
      return TextItem(conversion, walk);
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      walk.SkipDouble();
      return Larger(128, Sum(conversion.width, conversion.precision));
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      walk.NextInt();
      return Larger(32, Sum(conversion.width, conversion.precision));
    case 'p':
      walk.NextAddress();
      return Larger(32, Sum(conversion.width, conversion.precision));
    case 'n':
      walk.NextAddress();
      return 0;
    default:
      walk.LoseStep();
      return 0;
  }
}

}  // namespace

int EstimateFormattedLength(const char* format, va_list arguments) {
  ArgumentWalk walk(arguments);
  int total = 0;
  const auto* at = reinterpret_cast<const unsigned char*>(format);
  // The scan never passes the terminating zero, also not inside a conversion: what was counted
  // up to it stays in the total.
  while (*at != '\0') {
    if (*at != '%') {
      total = Sum(total, 1);
      ++at;
      continue;
    }
    if (at[1] == '%') {
      total = Sum(total, 1);
      at += 2;
      continue;
    }
    ++at;
    Conversion conversion;
    for (bool flags = true; flags;) {
      switch (*at) {
        case '#':
          total = Sum(total, 2);
          ++at;
          break;
        case '*':
          conversion.width = WidthFrom(walk.NextInt());
          ++at;
          break;
        case '-':
        case '+':
        case '0':
        case ' ':
          ++at;
          break;
        default:
          flags = false;
          break;
      }
    }
    if (conversion.width == 0) {
      conversion.width = ReadNumber(at);
    }
    if (*at == '.') {
      ++at;
      if (*at == '*') {
        conversion.precision = PrecisionFrom(walk.NextInt());
        ++at;
      } else {
        conversion.precision = ReadNumber(at);
      }
    }
    if (*at == 'h') {
      conversion.mark = SizeMark::kShort;
      ++at;
    } else if (*at == 'l') {
      conversion.mark = SizeMark::kLong;
      ++at;
    } else if (*at == 'F' || *at == 'L' || *at == 'N') {
      walk.LoseStep();
      ++at;
    }
    if (*at == '\0') {
      break;
    }
    total = Sum(total, ItemFor(*at, conversion, walk));
    ++at;
  }
  return total;
}

void TextBuffer::FormatV(const char* format, va_list arguments) {
  if (format == nullptr) {
    return;
  }
  // The reservation's result is not needed: the formatting stays inside whatever block there is.
  // But a buffer without a block would then have nothing to format into, and an estimate can be
  // far too large for the system (a width in what the formatter takes for plain text, say) while
  // the text is short: it takes a smallest block instead, and the formatter's count decides.
  if (Reserve(EstimateFormattedLength(format, arguments) + 1) != 0 && capacity == 0) {
    Reserve(1);
  }
  for (int attempt = 0; attempt < kMostFormatAttempts && capacity > 0; ++attempt) {
    va_list pass;
    va_copy(pass, arguments);
    int written = FormatBounded(data, static_cast<size_t>(capacity), format, pass);
    va_end(pass);
    if (written >= 0 && written < capacity) {
      break;
    }
    data[capacity - 1] = '\0';
    int wanted = 0;
    if (written >= 0) {
      wanted = AddSizes(written, 1);
    } else if (capacity < kBlindGrowthLimit) {
      wanted = capacity * 2;
    } else {
      break;
    }
    // When the block cannot grow, the text stays cut at its end.
    if (Reserve(wanted) != 0) {
      break;
    }
  }
  ReleaseBuffer(-1);
}

namespace {

// Written only while the loader attaches the DLL (which serialises that), read afterwards.
HINSTANCE g_defaultResourceModule = nullptr;

}  // namespace

void SetDefaultResourceModule(HINSTANCE module) { g_defaultResourceModule = module; }

HINSTANCE DefaultResourceModule() { return g_defaultResourceModule; }

int TextBuffer::LoadFromResource(UINT id) {
  if (resourceInstance == nullptr) {
    resourceInstance = DefaultResourceModule();
    if (resourceInstance == nullptr) {
      return 0;
    }
  }
  char local[kLocalAreaSize];
  int loaded = LoadStringA(resourceInstance, id, local, kLocalAreaSize);
  // Two bytes or more left over: the string is complete (or there is none).
  if (loaded <= kLocalAreaSize - 2) {
    if (loaded <= 0) {
      local[0] = '\0';
    }
    AssignText(local);
    // AssignText reports nothing: a string it could not store (no block to be had) is not
    // reported as loaded.
    return loaded > 0 && !IsEmpty() ? 1 : 0;
  }
  // The string may have been cut: load it again into the block, 256 bytes larger each time.
  int size = kLocalAreaSize;
  do {
    size += kLocalAreaSize;
    char* area = GetBuffer(size);
    if (area == nullptr) {
      // The block cannot take the size that LoadStringA would be told it has, so it is not
      // called: the string is not loaded, and the text is left empty as for a missing string.
      AssignText("");
      return 0;
    }
    loaded = LoadStringA(resourceInstance, id, area, size);
  } while (loaded >= size - 1 && size < kLargestResourceArea);
  ReleaseBuffer(-1);
  // The shrink in ReleaseBuffer may lose the block, and the string with it, to a failed lock:
  // then nothing is loaded.
  return loaded > 0 && !IsEmpty() ? 1 : 0;
}
