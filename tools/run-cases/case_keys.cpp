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
  const std::string& key() const { return key_; }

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
  // A time limit: 1 to 86400 seconds.
  bool Seconds(DWORD* seconds) {
    return Number(seconds, "a number of seconds") &&
           Check(*seconds > 0 && *seconds <= 86400, "is not a number of seconds from 1 to 86400");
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

// The keys of a program, each with how it is read and checked: run.NAME.KEY, and (those that are
// not `runsOnly`) the case's own keys of its one program.
struct ProgramKey {
  const char* name;
  bool runsOnly;
  bool (*read)(CaseReader& reader, CaseProgram& program);
};

const ProgramKey kProgramKeys[] = {
    {"program", true,
     [](CaseReader& r, CaseProgram& p) {
       p.program = r.value();
       return r.Check(!p.program.empty(), "is no program's path");
     }},
    {"args", false,
     [](CaseReader& r, CaseProgram& p) {
       p.args = r.value();
       return true;
     }},
    {"timeout", true, [](CaseReader& r, CaseProgram& p) { return r.Seconds(&p.timeoutSeconds); }},
    {"wait", false,
     [](CaseReader& r, CaseProgram& p) {
       return r.Choose({"program", "job"}, [&p](int i) { p.waitsForJob = i == 1; });
     }},
    {"after-failure", true,
     [](CaseReader& r, CaseProgram& p) {
       return r.Choose({"stop", "go-on"}, [&p](int i) { p.goesOnAfterFailure = i == 1; });
     }},
    {"expect.exit", false,
     [](CaseReader& r, CaseProgram& p) {
       p.checksExit = true;
       return r.Number(&p.expectedExit, "an exit status, decimal or 0x hexadecimal");
     }},
    {"expect.output", false,
     [](CaseReader& r, CaseProgram& p) {
       p.expectedOutput = SplitText(r.value(), " && ");
       return true;
     }},
    {"expect.no-output", false,
     [](CaseReader& r, CaseProgram& p) { return r.Texts(&p.forbiddenOutput, "text"); }},
};

const ProgramKey* FindProgramKey(const std::string& name) {
  for (const ProgramKey& key : kProgramKeys) {
    if (Equal(name, key.name)) {
      return &key;
    }
  }
  return nullptr;
}

// The program keys, `separator` between them: "program|args|..." as a key's word lists them.
std::string ProgramKeyNames(const char* separator) {
  std::string names;
  for (const ProgramKey& key : kProgramKeys) {
    names += (names.empty() ? "" : separator) + std::string(key.name);
  }
  return names;
}

// A case's key of its one program (args, expect.exit, ...): read into the case's program, the
// first such key remembered, since a case that runs programs of its own refuses them.
bool ReadOwnProgramKey(CaseReader& r, const char* name) {
  if (r.entry()->programKey.empty()) {
    r.entry()->programKey = r.key();
  }
  return FindProgramKey(name)->read(r, r.entry()->program);
}

// A run's name: 1 to 32 of A-Z, a-z, 0-9, "_" and "-", so that it reads plainly in a report.
bool IsRunName(const std::string& name) {
  if (name.empty() || name.size() > 32) {
    return false;
  }
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (!plain) {
      return false;
    }
  }
  return true;
}

// run.NAME.KEY, `rest` being NAME.KEY: the run of that name (a new one, after the others, the first
// time the case names it) takes the key.
bool ReadRunKey(CaseReader& r, const std::string& rest) {
  size_t dot = rest.find('.');
  std::string name = rest.substr(0, dot);
  const ProgramKey* key = dot == std::string::npos ? nullptr : FindProgramKey(rest.substr(dot + 1));
  if (key == nullptr) {
    return r.Fail("not a key of a program (run.NAME.KEY, KEY one of " + ProgramKeyNames(", ") +
                  ")");
  }
  if (!IsRunName(name)) {
    return r.Fail("\"" + name +
                  "\" is not a program's name (1 to 32 letters, digits, \"_\" or \"-\")");
  }
  std::vector<CaseProgram>& runs = r.entry()->runs;
  CaseProgram* run = nullptr;
  for (CaseProgram& earlier : runs) {
    run = Equal(earlier.name, name) ? &earlier : run;
  }
  if (run == nullptr) {
    runs.emplace_back();
    run = &runs.back();
    run->name = name;
  }
  return key->read(r, *run);
}

// How a key is written: the name itself, the name followed by a name of the case's choosing
// (refmgr.NAME), by a listener's name, or by a program's name and one of its keys (run.NAME.KEY).
enum class KeyForm { kExact, kNamed, kListener, kRun };

// The keys of a case, each with how it is read and checked, in the order the message of an unknown
// key names them. `rest` is what follows the name of a key that is not kExact.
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
     [](CaseReader& r, const std::string&) { return ReadOwnProgramKey(r, "args"); }},
    {"timeout", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return r.Seconds(&r.entry()->timeoutSeconds); }},
    {"wait", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return ReadOwnProgramKey(r, "wait"); }},
    {"run.", KeyForm::kRun, ReadRunKey},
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
     [](CaseReader& r, const std::string&) { return ReadOwnProgramKey(r, "expect.exit"); }},
    {"expect.output", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return ReadOwnProgramKey(r, "expect.output"); }},
    {"expect.no-output", KeyForm::kExact,
     [](CaseReader& r, const std::string&) { return ReadOwnProgramKey(r, "expect.no-output"); }},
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
                                           : key.form == KeyForm::kRun
                                               ? "NAME." + ProgramKeyNames("|")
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

bool FinishCaseKeys(Case* entry, std::string* error) {
  if (!entry->runs.empty() && !entry->programKey.empty()) {
    *error = "[" + entry->name + "] " + entry->programKey +
             ": the case runs its programs by run.NAME. keys; give it as run." +
             entry->runs[0].name + "." + entry->programKey + " (or for another of them)";
    return false;
  }
  return true;
}

std::vector<CaseProgram> Case::Programs() const {
  return runs.empty() ? std::vector<CaseProgram>{program} : runs;
}

bool Case::RunsCommandLineProgram() const {
  for (const CaseProgram& run : Programs()) {
    if (run.program.empty()) {
      return true;
    }
  }
  return false;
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
