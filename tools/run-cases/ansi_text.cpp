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

const AnsiDecoder& SystemAnsiDecoder() {
  static const AnsiDecoder decoder = {tool_shared::IsAnsiLeadByte, Decode};
  return decoder;
}

void ForEachCharacter(const std::string& text,
                      const std::function<void(unsigned long code, bool isByte)>& character) {
  ForEachCharacter(text, SystemAnsiDecoder(), character);
}

std::string Utf8Of(const std::wstring& text) {
  return tool_shared::CodePageFromWide(CP_UTF8, text);
}

std::wstring WideOf(const std::string& utf8) {
  return tool_shared::WideFromCodePage(CP_UTF8, utf8);
}

}  // namespace run_cases
