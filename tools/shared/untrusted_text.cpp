#include "untrusted_text.h"

#include <cstdio>

namespace tool_shared {
namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
bool IsC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

std::string ControlEscape(unsigned char byte) {
  switch (byte) {
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    default:
      return ByteEscape(byte);
  }
}

// How many bytes the character at `at` holds: 2 for a lead byte followed by a trail byte (every
// double-byte code page's trail bytes are 0x40 or above, and none is 0x7F), else 1.
size_t CharacterLength(const std::string& text, size_t at, LeadBytePredicate isLeadByte) {
  unsigned char byte = static_cast<unsigned char>(text[at]);
  if (!isLeadByte(byte) || at + 1 >= text.size()) {
    return 1;
  }
  unsigned char trail = static_cast<unsigned char>(text[at + 1]);
  return trail >= 0x40 && trail != 0x7F ? 2 : 1;
}

}  // namespace

std::string ByteEscape(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

std::string UntrustedText(const std::string& text, LeadBytePredicate isLeadByte) {
  std::string shown;
  unsigned char lastRaw = 0;  // the last byte that went out as it is (0: an escape went last)
  for (size_t at = 0; at < text.size();) {
    unsigned char first = static_cast<unsigned char>(text[at]);
    size_t length = CharacterLength(text, at, isLeadByte);
    bool lone = length == 1;
    bool escaped =
        IsControl(first) || (lone && (IsC1(first) || isLeadByte(first))) ||
        (length == 2 && first == 0xC2 && IsC1(static_cast<unsigned char>(text[at + 1]))) ||
        (lastRaw == 0xC2 && IsC1(first));
    if (escaped) {
      for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[at + i]);
        shown += lone ? ControlEscape(byte) : ByteEscape(byte);
      }
      lastRaw = 0;
    } else {
      shown.append(text, at, length);
      lastRaw = static_cast<unsigned char>(text[at + length - 1]);
    }
    at += length;
  }
  return shown;
}

std::string UntrustedText(const std::string& text) { return UntrustedText(text, IsAnsiLeadByte); }

}  // namespace tool_shared
