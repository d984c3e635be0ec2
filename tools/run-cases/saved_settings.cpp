#include "saved_settings.h"

#include "case_file.h"

#include <platform/owned_handle.h>
#include <whole_file.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace run_cases {
namespace {

// The file: a first line naming it, then one line per value, "<section>\t<name>\tabsent" or
// "<section>\t<name>\t<type>\t<bytes in hexadecimal>", in the order of CaseSettings().
const char kHeader[] = "run-cases saved settings 1";

// Hexadecimal keeps zero bytes, tabs and newlines in a value from breaking the line format. The
// loop variable is unsigned so that a byte such as 0xE9 gives the indexes 14 and 9, "e9", and not
// a negative one.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Takes just the lower-case digits that Hex writes. The result -1 keeps a bad character apart from
// the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The reverse of Hex: "4100" gives the two bytes 0x41 (4 * 16 + 1) and 0. Empty text is valid and
// gives no bytes. After a false result `*bytes` may hold the part decoded so far.
bool FromHex(const std::string& text, std::string* bytes) {
  // An even length also keeps text[i + 1] inside the text below.
  if (text.size() % 2 != 0) {
    return false;
  }
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]);
    int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

std::string SystemError(const char* what, DWORD error) {
  return std::string(what) + " (system error " + std::to_string(error) + ")";
}

}  // namespace

std::string SavedSettingsPath(const std::string& caseFile) { return caseFile + ".saved-settings"; }

bool SaveSettings(const std::string& path, std::string* error) {
  std::string text = std::string(kHeader) + "\n";
  for (const SettingName& setting : CaseSettings()) {
    StoredValue value;
    LONG status = 0;
    // One unreadable value ends the save before any file is created, so a file already at `path`
    // stays as it was.
    if (!ReadStoredValue(setting, &value, &status)) {
      *error =
          SystemError((std::string("cannot read ") + setting.section + "\\" + setting.name).c_str(),
                      static_cast<DWORD>(status));
      return false;
    }
    text += std::string(setting.section) + "\t" + setting.name + "\t";
    // A REG_DWORD of 1 becomes "4", a tab and "01000000": the type in decimal, then the bytes in
    // memory order.
    text += value.present ? std::to_string(value.type) + "\t" + Hex(value.bytes) : "absent";
    text += "\n";
  }
  std::string temporary = path + ".new";
  {
    // CREATE_ALWAYS overwrites a temporary file left by an interrupted save. The handle lives in
    // its own block so that it is released before the rename, which the share mode of 0 would
    // otherwise block.
    FileHandle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.IsValid() ||
        !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file.Get())) {
      *error = SystemError(("cannot write " + temporary).c_str(), GetLastError());
      return false;
    }
  }
  if (!MoveFileExA(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = SystemError(("cannot write " + path).c_str(), GetLastError());
    // Comes after the message is built, since this call can change what GetLastError() returns.
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

bool RestoreSettings(const std::string& path, std::string* error) {
  std::optional<std::string> text = tool_shared::ReadWholeFile(path);
  if (!text) {
    *error = SystemError(("cannot read " + path).c_str(), GetLastError());
    return false;
  }
  std::vector<std::string> lines = SplitText(*text, "\n");
  if (lines.empty() || lines[0] != kHeader) {
    *error = path + " is not a file of saved settings";
    return false;
  }
  // Every line is checked before anything is written: a damaged file changes nothing.
  std::vector<std::pair<SettingName, StoredValue>> values;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      continue;
    }
    std::vector<std::string> fields = SplitText(lines[i], "\t");
    const SettingName* setting = nullptr;
    for (const SettingName& known : CaseSettings()) {
      if (fields.size() >= 3 && fields[0] == known.section && fields[1] == known.name) {
        setting = &known;
      }
    }
    StoredValue value;
    bool understood = setting != nullptr;
    if (understood && fields.size() == 3) {
      understood = fields[2] == "absent";
    } else if (understood && fields.size() == 4) {
      value.present = true;
      char* end = nullptr;
      value.type = std::strtoul(fields[2].c_str(), &end, 10);
      understood = !fields[2].empty() && *end == '\0' && FromHex(fields[3], &value.bytes);
    } else {
      understood = false;
    }
    if (!understood) {
      *error = path + ", line " + std::to_string(i + 1) + ": not understood";
      return false;
    }
    values.emplace_back(*setting, value);
  }
  for (const auto& entry : values) {
    LONG status = WriteStoredValue(entry.first, entry.second);
    if (status != ERROR_SUCCESS) {
      *error = SystemError((std::string("cannot restore ") + entry.first.section + "\\" +
                            entry.first.name + " from " + path)
                               .c_str(),
                           static_cast<DWORD>(status));
      return false;
    }
  }
  if (!DeleteFileA(path.c_str())) {
    *error = SystemError(("restored, but cannot delete " + path).c_str(), GetLastError());
    return false;
  }
  return true;
}

}  // namespace run_cases
