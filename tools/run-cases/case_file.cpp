#include "case_file.h"

#include <manager/manager_settings.h>

#include <cstring>

namespace run_cases {
namespace {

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
std::vector<std::string> ReadList(Read read) {
  std::vector<char> buffer(4096);
  for (;;) {
    DWORD length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length + 2 < buffer.size() || buffer.size() >= (1u << 24)) {
      std::vector<std::string> items;
      for (const char* item = buffer.data(); item < buffer.data() + length && *item != '\0';
           item += std::strlen(item) + 1) {
        items.emplace_back(item);
      }
      return items;
    }
    buffer.resize(buffer.size() * 4);
  }
}

std::string ReadValue(const std::string& path, const std::string& section, const std::string& key) {
  std::vector<char> buffer(4096);
  for (;;) {
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), path.c_str());
    if (length + 1 < buffer.size() || buffer.size() >= (1u << 24)) {
      return std::string(buffer.data(), length);
    }
    buffer.resize(buffer.size() * 4);
  }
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

// "0", "1" (any number: a REG_DWORD), "none" (no value) or "text:VALUE" (a REG_SZ).
bool ParseStored(const std::string& text, StoredValue* value) {
  DWORD number = 0;
  if (Equal(text, "none")) {
    *value = StoredValue::Absent();
  } else if (_strnicmp(text.c_str(), "text:", 5) == 0) {
    *value = StoredValue::Text(text.substr(5));
  } else if (ParseNumber(text, &number)) {
    *value = StoredValue::Number(number);
  } else {
    return false;
  }
  return true;
}

class CaseReader {
 public:
  CaseReader(const std::string& path, Case* result) : path_(path), case_(result) {}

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
      return Check(ParseStored(value, &case_->expectedListener[listener]),
                   "is none of 0, 1 (a number), none, text:VALUE");
    }
    if (StartsWith(key, kListenerPrefix)) {
      int listener = ListenerIndex(key.substr(sizeof kListenerPrefix - 1));
      if (listener < 0) {
        return Unknown();
      }
      return Check(ParseStored(value, &case_->listeners[listener]),
                   "is none of 0, 1 (a number), none, text:VALUE");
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
        "listener.Local|Modem|Network, expect.exit, expect.output, expect.log, "
        "expect.listener.Local|Modem|Network)");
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
      return Fail("empty: reference, none, missing, folder or a path");
    }
    case_->path = PathChoice::kLiteral;
    case_->literalPath = value_;
    return true;
  }

  const std::string& path_;
  Case* case_;
  std::string* error_ = nullptr;
  std::string key_;
  std::string value_;
};

bool ReadCase(const std::string& path, const std::string& section, Case* result,
              std::string* error) {
  result->name = section;
  std::vector<std::string> entries = ReadList([&](char* buffer, DWORD size) {
    return GetPrivateProfileSectionA(section.c_str(), buffer, size, path.c_str());
  });
  std::vector<std::string> keys;
  CaseReader reader(path, result);
  for (const std::string& entry : entries) {
    // Each entry is "key=value" as the file has it; the value is read again through
    // GetPrivateProfileStringA, which gives it as the system reads it (quotes taken off).
    std::string key = entry.substr(0, entry.find('='));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
      key.pop_back();
    }
    for (const std::string& earlier : keys) {
      if (Equal(earlier, key)) {
        *error = "[" + section + "] " + key + ": given twice (the system reads only the first)";
        return false;
      }
    }
    keys.push_back(key);
    if (!reader.Apply(key, ReadValue(path, section, key), error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + separator.size();
  }
}

bool ReadCaseFile(const std::string& path, std::vector<Case>* cases, std::string* error) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "no such file";
    return false;
  }
  std::vector<std::string> sections = ReadList([&](char* buffer, DWORD size) {
    return GetPrivateProfileSectionNamesA(buffer, size, path.c_str());
  });
  if (sections.empty()) {
    *error = "holds no case (a case is a section: [name])";
    return false;
  }
  cases->clear();
  for (size_t i = 0; i < sections.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (Equal(sections[i], sections[j])) {
        *error = "[" + sections[i] + "]: the section is given twice";
        return false;
      }
    }
    Case entry;
    if (!ReadCase(path, sections[i], &entry, error)) {
      return false;
    }
    cases->push_back(entry);
  }
  return true;
}

}  // namespace run_cases
