#include "case_keys.h"

#include <manager_settings.h>
#include <number_text.h>
#include <reference_manager_contract.h>
#include <text_parts.h>

#include <cstring>

namespace run_cases {
namespace {

using tool_shared::ParseNumber;
using tool_shared::ReplaceAll;
using tool_shared::SplitText;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Without regard to the case of ASCII letters, other bytes exactly (as _stricmp compares in the C
// locale).
bool Equal(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) {
    return false;
  }
  for (size_t i = 0; i < left.size(); ++i) {
    if (AsciiLower(left[i]) != AsciiLower(right[i])) {
      return false;
    }
  }
  return true;
}

// `text` begins with `prefix` and goes on after it.
bool StartsWith(const std::string& text, const char* prefix) {
  size_t length = std::strlen(prefix);
  return text.size() > length && Equal(text.substr(0, length), prefix);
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
  size_t length = std::strlen(prefix);
  return text.size() >= length && Equal(text.substr(0, length), prefix);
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
  CaseReader(Case* result, const std::string& key, const std::string& value, std::string* error)
      : case_(result), error_(error), key_(key), value_(value) {}

  Case* entry() { return case_; }
  const std::string& value() const { return value_; }

  bool Fail(const std::string& message) {
    *error_ = "[" + case_->name + "] " + key_ + ": " + message;
    return false;
  }
  bool Check(bool ok, const std::string& what) { return ok || Fail("\"" + value_ + "\" " + what); }
  bool Unknown() { return Fail("not a key of a case (" + CaseKeyList() + ")"); }
  // A listener's value, stored or expected: `name` one of the listeners' value names.
  bool Listener(const std::string& name, bool expected) {
    int listener = ListenerIndex(name);
    if (listener < 0) {
      return Unknown();
    }
    case_->checksListener[listener] = case_->checksListener[listener] || expected;
    CaseValue* value = expected ? &case_->expectedListener[listener] : &case_->listeners[listener];
    return Check(ParseStored(value_, value), kStoredForms);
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
  // A " && " list of counted log items: "N event name=value ...", N a number of lines.
  bool CountedItems(std::vector<CountedLogItem>* items) {
    items->clear();
    for (const std::string& text : SplitText(value_, " && ")) {
      CountedLogItem counted;
      size_t start = text.find_first_not_of(' ');
      size_t blank = start == std::string::npos ? start : text.find(' ', start);
      if (blank == std::string::npos ||
          !ParseNumber(text.substr(start, blank - start), &counted.count) ||
          !ParseLogItem(text.substr(blank + 1), &counted.item)) {
        return Fail("\"" + text +
                    "\" is not a count and an event with fields (N event name=value ...; items "
                    "are separated by \" && \")");
      }
      items->push_back(counted);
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

 private:
  Case* case_;
  std::string* error_;
  std::string key_;
  std::string value_;
};

// How a key is written: the name itself, or the name followed by a name of the case's choosing
// (refmgr.NAME) or by a listener's name.
enum class KeyForm { kExact, kNamed, kListener };

// The keys of a case, each with how it is read and checked, in the order the message of an unknown
// key names them. `rest` is what follows the name of a kNamed or kListener key.
struct CaseKey {
  const char* name;
  KeyForm form;
  bool (*read)(CaseReader& reader, const std::string& rest);
};

const CaseKey kCaseKeys[] = {
    {"manager", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       return r.Choose({"stopped", "running"}, [&r](int i) { r.entry()->managerRunning = i == 1; });
     }},
    {"path", KeyForm::kExact, [](CaseReader& r, const std::string&) { return r.ApplyPath(); }},
    {"args", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       r.entry()->args = r.value();
       return true;
     }},
    {"timeout", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       DWORD& seconds = r.entry()->timeoutSeconds;
       return r.Number(&seconds, "a number of seconds") &&
              r.Check(seconds > 0 && seconds <= 86400,
                      "is not a number of seconds from 1 to 86400");
     }},
    {"refmgr.", KeyForm::kNamed,
     [](CaseReader& r, const std::string& name) {
       if (Equal(reference_manager::kVariablePrefix + name, reference_manager::kLogVariable)) {
         return r.Fail(std::string("is the kit's own: it sets ") + reference_manager::kLogVariable +
                       " for every case and tells the program the path in " +
                       reference_manager::kCaseLogVariable);
       }
       r.entry()->managerVariables.emplace_back(name, r.value());
       return true;
     }},
    {"listener.", KeyForm::kListener,
     [](CaseReader& r, const std::string& name) { return r.Listener(name, false); }},
    {"expect.exit", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       r.entry()->checksExit = true;
       return r.Number(&r.entry()->expectedExit, "an exit status, decimal or 0x hexadecimal");
     }},
    {"expect.output", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       r.entry()->expectedOutput = SplitText(r.value(), " && ");
       return true;
     }},
    {"expect.no-output", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       return r.Texts(&r.entry()->forbiddenOutput, "text");
     }},
    {"expect.log", KeyForm::kExact,
     [](CaseReader& r, const std::string&) {
       r.entry()->expectedLog = SplitText(r.value(), " && ");
       return true;
     }},
    {"expect.no-log", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.Items(&r.entry()->forbiddenLog); }},
    {"expect.log.sequence", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.Items(&r.entry()->logSequence); }},
    {"expect.log.once", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.Items(&r.entry()->logOnce); }},
    {"expect.log.count", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.CountedItems(&r.entry()->logCount); }},
    {"expect.file", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.Texts(&r.entry()->expectedFiles, "path"); }},
    {"expect.no-file", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.Texts(&r.entry()->absentFiles, "path"); }},
    {"expect.listener.", KeyForm::kListener,
     [](CaseReader& r, const std::string& name) { return r.Listener(name, true); }},
};

// The listeners' names as a key takes them: Local|Modem|Network.
std::string ListenerNames() {
  std::string names;
  for (int i = 0; i < kListeners; ++i) {
    names += (i == 0 ? "" : "|") + std::string(manager_settings::kListenerRows[i].valueName);
  }
  return names;
}

}  // namespace

std::vector<std::string> CaseKeyWords() {
  std::vector<std::string> words;
  for (const CaseKey& key : kCaseKeys) {
    words.push_back(key.name + std::string(key.form == KeyForm::kNamed      ? "NAME"
                                           : key.form == KeyForm::kListener ? ListenerNames()
                                                                            : ""));
  }
  return words;
}

std::string CaseKeyList() {
  std::string list;
  for (const std::string& word : CaseKeyWords()) {
    list += (list.empty() ? "" : ", ") + word;
  }
  return list;
}

bool ApplyCaseKey(Case* entry, const std::string& key, const std::string& value,
                  std::string* error) {
  CaseReader reader(entry, key, value, error);
  for (const CaseKey& known : kCaseKeys) {
    if (known.form == KeyForm::kExact ? Equal(key, known.name) : StartsWith(key, known.name)) {
      return known.read(reader, known.form == KeyForm::kExact
                                    ? std::string()
                                    : key.substr(std::strlen(known.name)));
    }
  }
  return reader.Unknown();
}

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

}  // namespace run_cases
