#include "command_line.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

namespace tool_shared {

std::vector<std::wstring> CommandLineWords() {
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; words != nullptr && i < count; ++i) {
    args.emplace_back(words[i]);
  }
  LocalFree(words);
  return args;
}

}  // namespace tool_shared
