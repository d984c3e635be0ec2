#include "ansi_text.h"

#include <windows.h>

namespace run_cases {
namespace {

std::string Narrow(const std::wstring& wide, DWORD flags, BOOL* usedDefault) {
  if (wide.empty()) {
    return std::string();
  }
  int count = static_cast<int>(wide.size());
  int length =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), count, nullptr, 0, nullptr, usedDefault);
  std::string ansi(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, flags, wide.data(), count, &ansi[0], length, nullptr, usedDefault);
  }
  return ansi;
}

}  // namespace

std::wstring WideFromAnsi(const std::string& ansi) {
  if (ansi.empty()) {
    return std::wstring();
  }
  int count = static_cast<int>(ansi.size());
  int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), count, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), count, &wide[0], length);
  }
  return wide;
}

bool AnsiFromWide(const std::wstring& wide, std::string* ansi) {
  // The flag keeps "best fit" look-alikes out (a fullwidth letter for the plain one); the text
  // read back catches whatever a code page converts without saying so.
  BOOL usedDefault = FALSE;
  std::string converted = Narrow(wide, WC_NO_BEST_FIT_CHARS, &usedDefault);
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

}  // namespace run_cases
