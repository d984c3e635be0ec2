#include "code_page_text.h"

namespace tool_shared {

std::wstring WideFromCodePage(UINT codePage, const std::string& text) {
  int count = static_cast<int>(text.size());
  int length = count == 0 ? 0 : MultiByteToWideChar(codePage, 0, text.data(), count, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(codePage, 0, text.data(), count, &wide[0], length);
  }
  return wide;
}

std::string CodePageFromWide(UINT codePage, const std::wstring& wide, DWORD flags,
                             BOOL* usedDefault) {
  int count = static_cast<int>(wide.size());
  int length = count == 0 ? 0
                          : WideCharToMultiByte(codePage, flags, wide.data(), count, nullptr, 0,
                                                nullptr, usedDefault);
  std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(codePage, flags, wide.data(), count, &text[0], length, nullptr,
                        usedDefault);
  }
  return text;
}

bool AnsiFromWide(const std::wstring& wide, std::string* ansi) {
  BOOL usedDefault = FALSE;
  std::string converted = CodePageFromWide(CP_ACP, wide, WC_NO_BEST_FIT_CHARS, &usedDefault);
  if (usedDefault || WideFromCodePage(CP_ACP, converted) != wide) {
    return false;
  }
  *ansi = converted;
  return true;
}

std::string AnsiNameFromWide(const std::wstring& wide) {
  std::string shown;
  for (wchar_t c : wide) {
    std::string one;
    shown += AnsiFromWide(std::wstring(1, c), &one) ? one : "?";
  }
  return shown;
}

std::string AnsiNameFromUtf8(const std::string& utf8) {
  std::string ansi = AnsiNameFromWide(WideFromCodePage(CP_UTF8, utf8));
  return ansi.empty() && !utf8.empty() ? "?" : ansi;
}

}  // namespace tool_shared
