#include "case_file.h"

#include "ansi_text.h"

#include <manager_settings.h>
#include <number_text.h>
#include <text_parts.h>

#include <cstring>
#include <cwchar>

namespace run_cases {
namespace {

using tool_shared::ParseNumber;
using tool_shared::ReplaceAll;
using tool_shared::SplitText;

const char kRefmgrPrefix[] = "refmgr.";
const char kListenerPrefix[] = "listener.";
const char kExpectListenerPrefix[] = "expect.listener.";

bool Equal(const std::string& left, const std::string& right) {
  return _stricmp(left.c_str(), right.c_str()) == 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return text.size() > length && _strnicmp(text.c_str(), prefix, length) == 0;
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

// 0 Local, 1 Modem, 2 Network, or -1.
int ListenerIndex(const std::string& name) {
  for (int i = 0; i < kListeners; ++i) {
    if (Equal(name, manager_settings::kListenerRows[i].valueName)) {
      return i;
    }
  }
  return -1;
}

bool StartsWithWord(const std::string& text, const char* prefix) {
  return _strnicmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// "TYPE:BYTES": TYPE any 32-bit number, BYTES pairs of hexadecimal digits, each pair optionally
// followed by a comma or blanks ("01 00 00", "01,00,00", "010000"); no bytes is an empty value.
bool ParseHexValue(const std::string& text, StoredValue* value) {
  size_t colon = text.find(':');
  DWORD type = 0;
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), &type)) {
    return false;
  }
  std::string bytes;
  for (size_t i = colon + 1; i < text.size();) {
    if (text[i] == ' ' || (text[i] == ',' && !bytes.empty())) {
      ++i;
      continue;
    }
    int high = tool_shared::HexDigitValue(text[i]);
    int low = i + 1 < text.size() ? tool_shared::HexDigitValue(text[i + 1]) : -1;
    if (high < 0 || low < 0) {
      return false;
    }
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  value->present = true;
  value->type = type;
  value->bytes = bytes;
  return true;
}

// The typed forms that every setting takes: "text:VALUE" (a REG_SZ), "expand:VALUE" (a
// REG_EXPAND_SZ, "{kit}" the kit's folder), "dword:N" (a REG_DWORD of 4 bytes) and
// "hex:TYPE:BYTES" (any type, any bytes). False when `text` has none of the prefixes or a bad value
// after one; `*typed` says which.
bool ParseTypedForm(const std::string& text, CaseValue* value, bool* typed) {
  DWORD number = 0;
  *typed = true;
  *value = CaseValue();
  if (StartsWithWord(text, "text:")) {
    value->value = StoredValue::Text(text.substr(5));
    return true;
  }
  if (StartsWithWord(text, "expand:")) {
    value->value = StoredValue::Text(text.substr(7));
    value->value.type = REG_EXPAND_SZ;
    value->namesKitFolder = true;
    return true;
  }
  if (StartsWithWord(text, "dword:")) {
    if (!ParseNumber(text.substr(6), &number)) {
      return false;
    }
    value->value = StoredValue::Number(number);
    return true;
  }
  if (StartsWithWord(text, "hex:")) {
    return ParseHexValue(text.substr(4), &value->value);
  }
  *typed = false;
  return false;
}

// A listener's value: "0", "1" (any number: a REG_DWORD), "none" (no value) or a typed form.
bool ParseStored(const std::string& text, CaseValue* value) {
  DWORD number = 0;
  bool typed = false;
  if (Equal(text, "none")) {
    *value = CaseValue();
    return true;
  }
  bool parsed = ParseTypedForm(text, value, &typed);
  if (typed) {
    return parsed;
  }
  if (!ParseNumber(text, &number)) {
    return false;
  }
  *value = CaseValue();
  value->value = StoredValue::Number(number);
  return true;
}

const char kStoredForms[] =
    "is none of 0, 1 (a number), none, text:VALUE, expand:VALUE, dword:N, hex:TYPE:BYTES";

class CaseReader {
 public:
  CaseReader(const std::wstring& path, Case* result) : path_(path), case_(result) {}

  // One key of the case's section with its value; false with the message in `*error`.
  bool Apply(const std::string& key, const std::string& value, std::string* error) {
    error_ = error;
    key_ = key;
    value_ = value;
    if (Equal(key, "manager")) {
      return Choose({"stopped", "running"}, [this](int i) { case_->managerRunning = i == 1; });
    }
    if (Equal(key, "path")) {
      return ApplyPath();
    }
    if (Equal(key, "args")) {
      case_->args = value;
      return true;
    }
    if (Equal(key, "timeout")) {
      return Number(&case_->timeoutSeconds, "a number of seconds") &&
             Check(case_->timeoutSeconds > 0 && case_->timeoutSeconds <= 86400,
                   "is not a number of seconds from 1 to 86400");
    }
    if (Equal(key, "expect.exit")) {
      case_->checksExit = true;
      return Number(&case_->expectedExit, "an exit status, decimal or 0x hexadecimal");
    }
    if (Equal(key, "expect.output")) {
      case_->expectedOutput = SplitText(value, " && ");
      return true;
    }
    if (Equal(key, "expect.log")) {
      case_->expectedLog = SplitText(value, " && ");
      return true;
    }
    if (Equal(key, "expect.no-output")) {
      return Texts(&case_->forbiddenOutput, "text");
    }
    if (Equal(key, "expect.file")) {
      return Texts(&case_->expectedFiles, "path");
    }
    if (Equal(key, "expect.no-file")) {
      return Texts(&case_->absentFiles, "path");
    }
    if (Equal(key, "expect.no-log")) {
      return Items(&case_->forbiddenLog);
    }
    if (Equal(key, "expect.log.sequence")) {
      return Items(&case_->logSequence);
    }
    if (Equal(key, "expect.log.once")) {
      return Items(&case_->logOnce);
    }
    if (StartsWith(key, kRefmgrPrefix)) {
      std::string name = key.substr(sizeof kRefmgrPrefix - 1);
      if (Equal(name, "LOG")) {
        return Fail(
            "is the kit's own: it sets BLAPI_REFMGR_LOG for every case and tells the "
            "program the path in BLAPI_CASE_LOG");
      }
      case_->managerVariables.emplace_back(name, value);
      return true;
    }
    if (StartsWith(key, kExpectListenerPrefix)) {
      int listener = ListenerIndex(key.substr(sizeof kExpectListenerPrefix - 1));
      if (listener < 0) {
        return Unknown();
      }
      case_->checksListener[listener] = true;
      return Check(ParseStored(value, &case_->expectedListener[listener]), kStoredForms);
    }
    if (StartsWith(key, kListenerPrefix)) {
      int listener = ListenerIndex(key.substr(sizeof kListenerPrefix - 1));
      if (listener < 0) {
        return Unknown();
      }
      return Check(ParseStored(value, &case_->listeners[listener]), kStoredForms);
    }
    return Unknown();
  }

 private:
  bool Fail(const std::string& message) {
    *error_ = "[" + case_->name + "] " + key_ + ": " + message;
    return false;
  }
  bool Check(bool ok, const std::string& what) { return ok || Fail("\"" + value_ + "\" " + what); }
  bool Unknown() {
    return Fail(
        "not a key of a case (manager, path, args, timeout, refmgr.NAME, "
        "listener.Local|Modem|Network, expect.exit, expect.output, expect.no-output, "
        "expect.log, expect.no-log, expect.log.sequence, expect.log.once, expect.file, "
        "expect.no-file, expect.listener.Local|Modem|Network)");
  }
  // A " && " list of texts, none of them empty (an empty text is in every output, and no file).
  bool Texts(std::vector<std::string>* texts, const char* what) {
    *texts = SplitText(value_, " && ");
    for (const std::string& text : *texts) {
      if (text.empty()) {
        return Fail("\"" + value_ + "\" has an empty " + what +
                    " (items are separated by \" && \")");
      }
    }
    return true;
  }
  // A " && " list of log items: "event" or "event name=value ...".
  bool Items(std::vector<LogItem>* items) {
    items->clear();
    for (const std::string& text : SplitText(value_, " && ")) {
      LogItem item;
      if (!ParseLogItem(text, &item)) {
        return Fail("\"" + text +
                    "\" is not an event with fields (event name=value ...; items are separated "
                    "by \" && \")");
      }
      items->push_back(item);
    }
    return true;
  }
  bool Number(DWORD* number, const char* what) {
    return Check(ParseNumber(value_, number), std::string("is not ") + what);
  }
  template <typename Set>
  bool Choose(std::initializer_list<const char*> words, Set set) {
    int index = 0;
    std::string list;
    for (const char* word : words) {
      if (Equal(value_, word)) {
        set(index);
        return true;
      }
      list += (index++ == 0 ? "" : " nor ") + std::string(word);
    }
    return Fail("\"" + value_ + "\" is neither " + list);
  }
  bool ApplyPath() {
    static const std::pair<const char*, PathChoice> kChoices[] = {
        {"reference", PathChoice::kReference},
        {"none", PathChoice::kNone},
        {"missing", PathChoice::kMissing},
        {"folder", PathChoice::kFolder},
    };
    for (const auto& choice : kChoices) {
      if (Equal(value_, choice.first)) {
        case_->path = choice.second;
        return true;
      }
    }
    if (value_.empty()) {
      return Fail("empty: reference, none, missing, folder, a typed value or a path");
    }
    bool typed = false;
    bool parsed = ParseTypedForm(value_, &case_->typedPath, &typed);
    if (typed) {
      case_->path = PathChoice::kTyped;
      return Check(parsed,
                   "is not a typed value (text:VALUE, expand:VALUE, dword:N, hex:TYPE:BYTES)");
    }
    case_->path = PathChoice::kLiteral;
    case_->literalPath = value_;
    return true;
  }

  const std::wstring& path_;
  Case* case_;
  std::string* error_ = nullptr;
  std::string key_;
  std::string value_;
};

bool ReadCase(const std::wstring& path, const std::wstring& section, Case* result,
              std::string* error) {
  std::vector<std::wstring> entries = ReadList([&](wchar_t* buffer, DWORD size) {
    return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str());
  });
  std::vector<std::string> keys;
  CaseReader reader(path, result);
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
    if (!reader.Apply(key, value, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

StoredValue CaseValue::For(const std::string& kitFolder) const {
  StoredValue resolved = value;
  if (namesKitFolder) {
    resolved.bytes = ReplaceAll(resolved.bytes, "{kit}", kitFolder);
  }
  return resolved;
}

std::string WithCaseFolder(const std::string& text, const std::string& caseFolder) {
  return ReplaceAll(text, "{case}", caseFolder);
}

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
