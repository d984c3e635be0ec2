#include "program_line.h"

namespace run_cases {

std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  // The C run-time's rules: backslashes are literal unless a quote follows them.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring ProgramLine(const std::vector<std::wstring>& words) {
  std::wstring commandLine;
  for (const std::wstring& word : words) {
    commandLine += (commandLine.empty() ? L"" : L" ") + QuoteArgument(word);
  }
  return commandLine;
}

}  // namespace run_cases
