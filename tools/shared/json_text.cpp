#include "json_text.h"

#include <cstdio>

namespace tool_shared {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at `at` (RFC 3629: no overlong form, no
// surrogate, nothing past U+10FFFF), with its code point in `*code`; 0 when there is none, and
// then `*skip` is how many bytes the replacement character stands for (the lead byte and the
// continuation bytes that could still have belonged to it).
size_t CharacterAt(const std::string& text, size_t at, unsigned long* code, size_t* skip) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  *skip = 1;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  size_t length;
  unsigned long lowest;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = lead & 0x0F;
    secondLow = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
    secondHigh = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = lead & 0x07;
    secondLow = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
    secondHigh = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  unsigned long value = lowest;
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) {
      return 0;
    }
    unsigned char byte = static_cast<unsigned char>(text[at + i]);
    bool fits = i == 1 ? byte >= secondLow && byte <= secondHigh : IsContinuation(byte);
    if (!fits) {
      return 0;
    }
    value = value << 6 | (byte & 0x3F);
    *skip = i + 1;
  }
  *code = value;
  return length;
}

bool IsControl(unsigned long code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

std::string ControlEscape(unsigned long code) {
  switch (code) {
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default: {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04lx", code);
      return escaped;
    }
  }
}

}  // namespace

std::string JsonStringText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    unsigned long code = 0;
    size_t skip = 1;
    size_t length = CharacterAt(utf8, at, &code, &skip);
    if (length == 0) {
      out += kReplacement;
      at += skip;
      continue;
    }
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (IsControl(code)) {
      out += ControlEscape(code);
    } else {
      out.append(utf8, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace tool_shared
