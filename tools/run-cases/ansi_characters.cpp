#include "ansi_characters.h"

namespace run_cases {

void ForEachCharacter(const std::string& text, const AnsiDecoder& decoder,
                      const std::function<void(unsigned long code, bool isByte)>& character) {
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      character(byte, false);
      ++i;
      continue;
    }
    int count = decoder.isLeadByte(byte) && i + 1 < text.size() ? 2 : 1;
    std::wstring wide = decoder.decode(text.data() + i, count);
    if (wide.size() == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) {
      character(wide[0], false);
    } else {
      for (int j = 0; j < count; ++j) {
        character(static_cast<unsigned char>(text[i + static_cast<size_t>(j)]), true);
      }
    }
    i += static_cast<size_t>(count);
  }
}

void AppendUtf8(unsigned long code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace run_cases
