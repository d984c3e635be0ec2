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

std::string AnsiNameFromWide(const std::wstring& wide) {
  return CodePageFromWide(CP_ACP, wide, WC_NO_BEST_FIT_CHARS);
}

}  // namespace tool_shared
