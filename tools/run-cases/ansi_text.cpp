#include "ansi_text.h"

#include <code_page_text.h>

#include <windows.h>

namespace run_cases {
namespace {

// One character of the code page: its bytes (one, or two for a lead byte and its trail) as UTF-16,
// or nothing when they are no character.
std::wstring Decode(const char* bytes, int count) {
  wchar_t wide[4];
  int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, count, wide, 4);
  return length > 0 ? std::wstring(wide, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace

std::wstring WideFromAnsi(const std::string& ansi) {
  return tool_shared::WideFromCodePage(CP_ACP, ansi);
}

bool AnsiFromWide(const std::wstring& wide, std::string* ansi) {
  // The flag keeps "best fit" look-alikes out (a fullwidth letter for the plain one); the text
  // read back catches whatever a code page converts without saying so.
  BOOL usedDefault = FALSE;
  std::string converted =
      tool_shared::CodePageFromWide(CP_ACP, wide, WC_NO_BEST_FIT_CHARS, &usedDefault);
  if (usedDefault || WideFromAnsi(converted) != wide) {
    return false;
  }
  *ansi = converted;
  return true;
}

std::string ShownAnsi(const std::wstring& wide) {
  std::string shown;
  for (wchar_t c : wide) {
    std::string one;
    shown += AnsiFromWide(std::wstring(1, c), &one) ? one : "?";
  }
  return shown;
}

void ForEachCharacter(const std::string& text,
                      const std::function<void(unsigned long code, bool isByte)>& character) {
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      character(byte, false);
      ++i;
      continue;
    }
    int count = IsDBCSLeadByte(byte) && i + 1 < text.size() ? 2 : 1;
    std::wstring wide = Decode(text.data() + i, count);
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

std::string Utf8Of(const std::wstring& text) {
  return tool_shared::CodePageFromWide(CP_UTF8, text);
}

std::wstring WideOf(const std::string& utf8) {
  return tool_shared::WideFromCodePage(CP_UTF8, utf8);
}

}  // namespace run_cases
