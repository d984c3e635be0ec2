// Host stand-in for the Win32 ANSI text calls, with the test control of text_control.h.
#include "stand_in.h"
#include "text_control.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Answers the ANSI text calls from one mutex-guarded state that a test fills in. SetAnsiCodePage
// and RegisterString store what CharNextA and LoadStringA later read, while wsprintfA and lstrlenA
// work from their arguments alone. LoadStringA also logs the sizes it is given, for
// LoadStringSizes to hand back. ResetText restores the defaults, so strings must be registered
// again after it.
struct State {
  std::mutex mutex;
  UINT codePage = 1252;
  std::map<std::pair<HINSTANCE, UINT>, std::string> strings;
  std::vector<int> loadStringSizes;
};

State& Host() {
  static State state;
  return state;
}

bool IsLeadByte(UINT codePage, unsigned char byte) {
  return codePage == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

// wsprintfA stores at most this many bytes before its terminating zero.
constexpr int kWsprintfLimit = 1023;

// Appends to a bounded output, dropping what does not fit.
class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer) {}
  void Put(char byte) {
    // Stopping at 1023 leaves index 1023 for the zero that Finish writes, so the caller's buffer
    // needs at most 1024 bytes.
    if (length_ < kWsprintfLimit) {
      buffer_[length_++] = byte;
    }
  }
  void Put(const char* text) {
    while (*text != '\0') {
      Put(*text++);
    }
  }
  int Finish() {
    buffer_[length_] = '\0';
    return length_;
  }

 private:
  char* buffer_;
  int length_ = 0;
};

}  // namespace

extern "C" LPSTR WINAPI CharNextA(LPCSTR text) {
  UINT codePage;
  {
    // The lock covers just the copy of the code page; the caller's text is read without it.
    State& state = Host();
    std::lock_guard<std::mutex> lock(state.mutex);
    codePage = state.codePage;
  }
  auto* next = const_cast<char*>(text);
  if (*next == '\0') {
    return next;
  }
  // A lead byte before the terminating zero stands alone: the step never passes the zero.
  if (IsLeadByte(codePage, static_cast<unsigned char>(next[0])) && next[1] != '\0') {
    // Under 932 the bytes 0x81 0x40 are passed in one step; under 1252 they take two.
    return next + 2;
  }
  return next + 1;
}

extern "C" int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Logged before the size is checked, so refused calls appear in LoadStringSizes too.
  state.loadStringSizes.push_back(size);
  // Must come before the cut below: with a size of 0, size - 1 would turn into a huge size_t and
  // cut nothing.
  if (size <= 0) {
    return -1;
  }
  auto found = state.strings.find({module, id});
  std::size_t length = found == state.strings.end() ? 0 : found->second.size();
  // A 10-byte string with a size of 4 gives 3 bytes, a zero and the result 3. The cut counts
  // bytes, so it can split a double-byte character.
  if (length > static_cast<std::size_t>(size - 1)) {
    length = static_cast<std::size_t>(size - 1);
  }
  // A missing string has length 0, which keeps the end iterator from being dereferenced here.
  if (length != 0) {
    std::memcpy(buffer, found->second.data(), length);
  }
  buffer[length] = '\0';
  return static_cast<int>(length);
}

extern "C" int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Output output(buffer);
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      output.Put(*at);
      continue;
    }
    ++at;
    if (*at == 'l') {
      ++at;  // long is int's width on Windows
    }
    char number[32];
    switch (*at) {
      case '\0':
        // Steps back so that the loop's own increment lands on the zero again and ends, instead of
        // reading past the format.
        --at;  // a lone percent sign at the end prints nothing
        break;
      case 'c':
        output.Put(static_cast<char>(va_arg(arguments, int)));
        break;
      case 's': {
        const char* text = va_arg(arguments, const char*);
        output.Put(text != nullptr ? text : "(null)");
        break;
      }
      case 'd':
      case 'i':
        std::snprintf(number, sizeof number, "%d", va_arg(arguments, int));
        output.Put(number);
        break;
      case 'u':
      case 'x':
      case 'X': {
        const char conversion[] = {'%', *at, '\0'};
        std::snprintf(number, sizeof number, conversion, va_arg(arguments, unsigned));
        output.Put(number);
        break;
      }
      default:
        // No argument is consumed, so %5d prints "5d" and leaves its number to the next
        // conversion.
        output.Put(*at);  // %% and the conversions it does not know
        break;
    }
  }
  va_end(arguments);
  return output.Finish();
}

extern "C" int WINAPI lstrlenA(LPCSTR text) {
  return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

namespace platform_test {

void SetAnsiCodePage(UINT codePage) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.codePage = codePage;
}

void RegisterString(HINSTANCE module, UINT id, const std::string& text) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  // A second text for the same module and id replaces the first.
  state.strings[{module, id}] = text;
}

std::vector<int> LoadStringSizes() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.loadStringSizes;
}

}  // namespace platform_test

void platform_host::ResetText() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.codePage = 1252;
  state.strings.clear();
  state.loadStringSizes.clear();
}
