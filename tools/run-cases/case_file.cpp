#include "case_file.h"

#include "ansi_text.h"
#include "case_keys.h"

#include <cstring>
#include <cwchar>

namespace run_cases {
namespace {

// Case is ignored, as the profile functions ignore it when they look up a section or key.
bool Equal(const std::string& left, const std::string& right) {
  return _stricmp(left.c_str(), right.c_str()) == 0;
}

// A profile function's list of zero-terminated texts, ended by an empty one, read into a buffer
// grown until it holds the whole list (the functions cut a list that does not fit and return
// the buffer's size less two).
template <typename Read>
std::vector<std::wstring> ReadList(Read read) {
  std::vector<wchar_t> buffer(4096);
  for (;;) {
    DWORD length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length + 2 < buffer.size() || buffer.size() >= (1u << 24)) {
      std::vector<std::wstring> items;
      for (const wchar_t* item = buffer.data(); item < buffer.data() + length && *item != L'\0';
           item += std::wcslen(item) + 1) {
        items.emplace_back(item);
      }
      return items;
    }
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring ReadValue(const std::wstring& path, const std::wstring& section,
                       const std::wstring& key) {
  std::vector<wchar_t> buffer(4096);
  for (;;) {
    DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), path.c_str());
    if (length + 1 < buffer.size() || buffer.size() >= (1u << 24)) {
      return std::wstring(buffer.data(), length);
    }
    buffer.resize(buffer.size() * 4);
  }
}

// Every text of the file reaches the program, the manager and the settings as ANSI text (and is
// compared with what they write): one that the ANSI code page cannot hold is an error, named.
bool Ansi(const std::wstring& text, const std::string& where, std::string* ansi,
          std::string* error) {
  if (AnsiFromWide(text, ansi)) {
    return true;
  }
  *error = where + ": \"" + ShownAnsi(text) + "\" does not convert to the ANSI code page (" +
           std::to_string(GetACP()) + "), in which the kit passes it on";
  return false;
}

bool ReadCase(const std::wstring& path, const std::wstring& section, Case* result,
              std::string* error) {
  std::vector<std::wstring> entries = ReadList([&](wchar_t* buffer, DWORD size) {
    return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str());
  });
  std::vector<std::string> keys;
  for (const std::wstring& entry : entries) {
    // Each entry is "key=value" as the file has it; the value is read again through
    // GetPrivateProfileStringW, which gives it as the system reads it (quotes taken off).
    std::wstring wideKey = entry.substr(0, entry.find(L'='));
    while (!wideKey.empty() && (wideKey.back() == L' ' || wideKey.back() == L'\t')) {
      wideKey.pop_back();
    }
    std::string key;
    std::string value;
    if (!Ansi(wideKey, "[" + result->name + "]", &key, error) ||
        !Ansi(ReadValue(path, section, wideKey), "[" + result->name + "] " + key, &value, error)) {
      return false;
    }
    for (const std::string& earlier : keys) {
      if (Equal(earlier, key)) {
        *error =
            "[" + result->name + "] " + key + ": given twice (the system reads only the first)";
        return false;
      }
    }
    keys.push_back(key);
    if (!ApplyCaseKey(result, key, value, error)) {
      return false;
    }
  }
  return FinishCaseKeys(result, error);
}

}  // namespace

bool ReadCaseFile(const std::wstring& path, std::vector<Case>* cases, std::string* error) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = "no such file";
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "is a folder, not a case file";
    return false;
  }
  std::vector<std::wstring> sections = ReadList([&](wchar_t* buffer, DWORD size) {
    return GetPrivateProfileSectionNamesW(buffer, size, path.c_str());
  });
  if (sections.empty()) {
    *error = "holds no case (a case is a section: [name])";
    return false;
  }
  cases->clear();
  for (size_t i = 0; i < sections.size(); ++i) {
    Case entry;
    if (!Ansi(sections[i], "[" + ShownAnsi(sections[i]) + "]", &entry.name, error)) {
      return false;
    }
    for (const Case& earlier : *cases) {
      if (Equal(entry.name, earlier.name)) {
        *error = "[" + entry.name + "]: the section is given twice";
        return false;
      }
    }
    if (!ReadCase(path, sections[i], &entry, error)) {
      return false;
    }
    cases->push_back(entry);
  }
  return true;
}

}  // namespace run_cases
