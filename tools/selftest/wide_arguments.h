// The command line as UTF-16 words: the C run-time's argv would carry each path in the ANSI code
// page, with '?' for what it lacks.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace selftest {

inline std::vector<std::wstring> WideArguments() {
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; words != nullptr && i < count; ++i) {
    args.emplace_back(words[i]);
  }
  LocalFree(words);
  return args;
}

}  // namespace selftest
