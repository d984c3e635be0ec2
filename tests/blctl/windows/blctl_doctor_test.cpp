// blctl.exe's doctor under Wine, against the real registry, with its hints applied as a user
// applies them: each command written into a .cmd file and run by cmd, which hands it to reg.exe
// as a command prompt does. A listener flag's repair leaves what the library reads (comm get) as
// it was; a path's repair stores exactly the text meant, whatever characters the stored value
// holds, or is given in words. A table of hostile stored values, each through doctor, with every
// hint line and command pasted into cmd /c and cmd /v:on /c: each changes only the value it
// names, to exactly the text it says, and runs nothing else; doctor, status and app start never
// print a line blctl did not write nor a control byte. Also the three lines on what this process
// can see of the desktop on a healthy set-up, and a failed start's system text with its insert
// filled.
#include "support/blctl_run.h"
#include "blctl/doctor_report.h"
#include "support/reference_manager_process.h"
#include "support/test_process.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using doctor_report::CheckNamed;
using doctor_report::Commands;
using nlohmann::json;

const std::string kListenerKey = test_registry::SectionKey(manager_settings::kListenerSection);
const std::string kCoreKey = test_registry::SectionKey(manager_settings::kCoreSection);
const char* const kListeners[] = {"Local", "Modem", "Network"};

// A program run to its end (within 60 s) with `commandLine`, its standard output and error into
// one file: what it printed and its exit status.
BlctlRun RunToEnd(const std::string& program, const std::string& commandLine) {
  BlctlRun run = RunProgram(program, commandLine, std::chrono::seconds(60), true);
  EXPECT_TRUE(run.finished) << commandLine << " still ran after 60 s";
  return run;
}

BlctlRun Blctl(const std::string& arguments) {
  return RunToEnd(BlctlPath(), "\"" + BlctlPath() + "\" " + arguments);
}

// The commands as a user pastes them: one .cmd file, run by cmd. True when cmd ended with 0.
bool RunAsBatch(const std::vector<std::string>& commands) {
  std::string path = UniqueTemporaryPath("blctl-hint") + ".cmd";
  std::string text = "@echo off\r\n";
  for (const std::string& command : commands) {
    text += command + "\r\n";
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(file);
  BlctlRun run = RunToEnd("", "cmd.exe /c \"" + path + "\"");
  DeleteFileA(path.c_str());
  EXPECT_EQ(run.exitCode, 0u) << text << run.out;
  return run.exitCode == 0;
}

json DoctorJson() {
  BlctlRun run = Blctl("--json doctor");
  json report = json::parse(run.out, nullptr, false);
  EXPECT_TRUE(report.is_object()) << run.out;
  return report;
}

// The three listener states as comm get prints them: "on", "off" or the number.
std::vector<std::string> CommGet() {
  BlctlRun run = Blctl("--json comm get");
  std::vector<std::string> states;
  size_t start = 0;
  for (size_t end = run.out.find('\n'); end != std::string::npos;
       start = end + 1, end = run.out.find('\n', start)) {
    json object = json::parse(run.out.substr(start, end - start), nullptr, false);
    states.push_back(object.is_object() ? object["state"].dump() : "?");
  }
  EXPECT_EQ(states.size(), 3u) << run.out;
  return states;
}

class BlctlDoctorHints : public testing::Test {
 protected:
  void SetUp() override {
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
  }
  void TearDown() override { EXPECT_TRUE(test_registry::DeleteSettings()); }
};

// --- the listener flags -----------------------------------------------------------------------

// Every stored form that doctor calls a problem, in all three listeners at once. Where the
// library reads 0 or 1, the one hint stores that number, and comm get reads the same after it
// as before; where it reads neither, the two hints store 1 and 0, and comm get reads on, then off.
TEST_F(BlctlDoctorHints, ListenerRepairKeepsWhatCommGetReads) {
  for (const doctor_report::StoredFlag& row : doctor_report::ProblemFlags()) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(test_registry::DeleteSettings());
    for (const char* listener : kListeners) {
      test_registry::PutValue(kListenerKey, listener, row.type, row.data);
    }
    std::vector<std::string> before = CommGet();
    json report = DoctorJson();
    std::vector<std::string> single;
    std::vector<std::string> on;
    std::vector<std::string> off;
    for (size_t i = 0; i < 3; ++i) {
      json check = CheckNamed(report, std::string("listener ") + kListeners[i]);
      EXPECT_EQ(check["result"], "problem") << check.dump();
      std::vector<std::string> commands = Commands(check);
      bool keeps = before[i] == "0" || before[i] == "1";
      ASSERT_EQ(commands.size(), keeps ? 1u : 2u) << check.dump();
      if (keeps) {
        single.push_back(commands[0]);
      } else {
        on.push_back(commands[0]);
        off.push_back(commands[1]);
      }
    }
    if (!single.empty()) {
      ASSERT_TRUE(RunAsBatch(single));
    }
    if (!on.empty()) {
      ASSERT_TRUE(RunAsBatch(on));
      std::vector<std::string> afterOn = CommGet();
      ASSERT_TRUE(RunAsBatch(off));
      std::vector<std::string> afterOff = CommGet();
      for (size_t i = 0; i < 3; ++i) {
        if (before[i] != "0" && before[i] != "1") {
          EXPECT_EQ(afterOn[i], "1") << kListeners[i];
          EXPECT_EQ(afterOff[i], "0") << kListeners[i];
        }
      }
    }
    std::vector<std::string> after = CommGet();
    json repaired = DoctorJson();
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(kListeners[i]);
      if (before[i] == "0" || before[i] == "1") {
        EXPECT_EQ(after[i], before[i]);
      }
      // Whatever the hint, what it stored is a flag of the library's liking now.
      DWORD stored = 0;
      EXPECT_TRUE(test_registry::ReadNumber(kListenerKey, kListeners[i], &stored));
      EXPECT_LE(stored, 1u);
      EXPECT_EQ(CheckNamed(repaired, std::string("listener ") + kListeners[i])["result"], "ok");
    }
  }
}

// --- the program path, stored as REG_EXPAND_SZ ------------------------------------------------

// `text` between double quotes as reg.exe's command line needs it: its trailing backslashes
// doubled.
std::string QuotedForReg(const std::string& text) {
  size_t keep = text.find_last_not_of('\\');
  size_t trailing = keep == std::string::npos ? text.size() : text.size() - keep - 1;
  return "\"" + text + std::string(trailing, '\\') + "\"";
}

// What stored data can do to a hint that carries it: a quote, cmd.exe's own characters, a
// variable, a trailing backslash, a control character. The library reads the text as it
// stands, so the repair stores it expanded; a text that quotes safely gets a command that stores
// exactly that, any other a repair in words.
TEST_F(BlctlDoctorHints, PathHintQuotesWhatItCarriesOrGivesWords) {
  struct Case {
    const char* name;
    std::string stored;
    bool command;  // a command is printed
  };
  const Case cases[] = {
      {"plain, with blanks", "C:\\Program Files\\Brimlet\\manager.exe", true},
      {"a variable that expands", "%WINDIR%\\Brimlet\\manager.exe", true},
      {"a trailing backslash", "C:\\Program Files\\Brimlet\\", true},
      {"a double quote", "C:\\x\" & calc & \".exe", false},
      {"an ampersand", "C:\\a&b\\manager.exe", false},
      {"a bar", "C:\\a|b\\manager.exe", false},
      {"a caret", "C:\\a^b\\manager.exe", false},
      {"a less-than", "C:\\a<b\\manager.exe", false},
      {"a lone percent", "C:\\100%\\manager.exe", false},
      {"a variable that does not expand", "C:\\%BLAPI_NO_SUCH_VARIABLE%\\manager.exe", false},
      {"a control character", "C:\\a\tb\\manager.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_registry::DeleteSettings());
    test_registry::PutValue(kCoreKey, manager_settings::kPathValue, REG_EXPAND_SZ, c.stored + '\0');
    char expandedText[1024] = {};
    ASSERT_GT(ExpandEnvironmentStringsA(c.stored.c_str(), expandedText, sizeof expandedText), 0u);
    std::string expanded = expandedText;

    json check = CheckNamed(DoctorJson(), "path");
    ASSERT_EQ(check["result"], "problem") << check.dump();
    std::vector<std::string> commands = Commands(check);
    ASSERT_EQ(commands.size(), c.command ? 1u : 0u) << check.dump();
    // The hints, in JSON and as printed: neither the stored nor the expanded text stands in them
    // but between the quotes of a command.
    std::vector<std::string> hints = {check["hint"]};
    BlctlRun text = Blctl("doctor");
    for (size_t at = text.out.find("hint: "); at != std::string::npos;
         at = text.out.find("hint: ", at + 1)) {
      hints.push_back(text.out.substr(at, text.out.find('\n', at) - at));
    }
    for (std::string hint : hints) {
      if (c.command) {
        size_t quoted = hint.find(QuotedForReg(expanded));
        ASSERT_NE(quoted, std::string::npos) << hint;
        hint.erase(quoted, QuotedForReg(expanded).size());
      } else {
        EXPECT_TRUE(Contains(hint, "regedit")) << hint;
      }
      EXPECT_FALSE(Contains(hint, c.stored)) << hint;
      EXPECT_FALSE(Contains(hint, expanded)) << hint;
    }
    if (c.command) {
      ASSERT_TRUE(RunAsBatch(commands));
      auto value = test_registry::GetValue(kCoreKey, manager_settings::kPathValue);
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
      EXPECT_EQ(value->data, expanded + '\0');
    }
  }
}

// --- what this process can see of the desktop -------------------------------------------------

// The build's own prefix has the null graphics driver: a user's session, the interactive window
// station, and a trial window that can be created; the three lines come before the window check.
TEST_F(BlctlDoctorHints, HealthySetUpSeesTheDesktop) {
  json report = DoctorJson();
  struct Line {
    const char* check;
    const char* says;
  };
  for (const Line& line : {Line{"session", "session "}, Line{"window station", "WinSta0"},
                           Line{"trial window", "can be created"}}) {
    json check = CheckNamed(report, line.check);
    EXPECT_EQ(check["result"], "ok") << check.dump();
    EXPECT_TRUE(Contains(check["message"], line.says)) << check.dump();
  }
  doctor_report::ExpectDesktopLinesBeforeWindows(report);
}

// --- a failed start's system text ---------------------------------------------------------------

// A path to a file that is no program: the system's text for 193 has an insert, filled with the
// path; in JSON the same text, without a line end.
TEST_F(BlctlDoctorHints, FailedStartFillsTheSystemTextsInsert) {
  std::string file = UniqueTemporaryPath("blctl-not-a-program") + ".exe";
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(handle, "no program", 10, &written, nullptr);
  CloseHandle(handle);
  test_registry::PutText(kCoreKey, manager_settings::kPathValue, file);

  BlctlRun text = Blctl("app start");
  EXPECT_EQ(text.exitCode, 18u) << text.out;  // BL_ERR_LAUNCH_FAILED
  size_t cause = text.out.find("\ncause: ");
  ASSERT_NE(cause, std::string::npos) << text.out;
  std::string causeLine = text.out.substr(cause + 1, text.out.find('\n', cause + 1) - cause - 1);
  EXPECT_TRUE(Contains(causeLine, "(system error 193)")) << causeLine;
  EXPECT_FALSE(Contains(causeLine, "%1")) << causeLine;
  EXPECT_TRUE(Contains(causeLine, file)) << causeLine;

  BlctlRun run = Blctl("--json app start");
  json object = json::parse(run.out, nullptr, false);
  ASSERT_TRUE(object.is_object()) << run.out;
  EXPECT_EQ(object["system_error"], ERROR_BAD_EXE_FORMAT);
  std::string message = object["system_message"];
  EXPECT_FALSE(Contains(message, "%1")) << message;
  EXPECT_TRUE(Contains(message, file)) << message;
  ASSERT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), ' ');
  // The line of text carries the same text as JSON.
  EXPECT_EQ(causeLine, "cause: " + message + " (system error 193)");
  DeleteFileA(file.c_str());
}

// --- hostile stored values ----------------------------------------------------------------

// The values of both settings keys: name -> (type, bytes).
using KeyValues = std::map<std::string, std::pair<DWORD, std::string>>;
using Settings = std::map<std::string, KeyValues>;

Settings ReadSettings() {
  Settings settings;
  for (const std::string& key : {kCoreKey, kListenerKey}) {
    KeyValues& values = settings[key];
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
      continue;
    }
    for (DWORD index = 0;; ++index) {
      char name[256];
      DWORD nameLength = sizeof name;
      DWORD type = 0;
      std::string data(65536, '\0');
      DWORD size = static_cast<DWORD>(data.size());
      if (RegEnumValueA(handle, index, name, &nameLength, nullptr, &type,
                        reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS) {
        break;
      }
      data.resize(size);
      values[std::string(name, nameLength)] = {type, data};
    }
    RegCloseKey(handle);
  }
  return settings;
}

// A value stored through the wide API, for characters outside the ANSI code page.
void PutWide(const std::string& key, const char* name, DWORD type, const std::wstring& text) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  std::wstring wideName(name, name + std::strlen(name));
  EXPECT_EQ(
      RegSetValueExW(handle, wideName.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
      ERROR_SUCCESS);
  RegCloseKey(handle);
}

// A reg add command as doctor writes it, taken apart: reg add "KEY" /v "NAME" /t TYPE /d DATA /f.
struct RegAddCommand {
  bool parsed = false;
  std::string key;
  std::string name;
  std::string type;
  std::string data;  // as reg.exe stores it: the quotes gone, the doubled backslashes undone
};

RegAddCommand ParseRegAdd(const std::string& command) {
  RegAddCommand reg;
  const std::string start = "reg add \"HKEY_CURRENT_USER\\";
  size_t name = command.find("\" /v \"");
  size_t type = command.find("\" /t ", name == std::string::npos ? 0 : name);
  size_t data = command.find(" /d ", type == std::string::npos ? 0 : type);
  if (command.rfind(start, 0) != 0 || name == std::string::npos || type == std::string::npos ||
      data == std::string::npos || command.size() < 3 ||
      command.compare(command.size() - 3, 3, " /f") != 0) {
    return reg;
  }
  reg.key = command.substr(start.size(), name - start.size());
  reg.name = command.substr(name + 6, type - name - 6);
  reg.type = command.substr(type + 5, data - type - 5);
  reg.data = command.substr(data + 4, command.size() - 3 - data - 4);
  if (reg.data.size() >= 2 && reg.data.front() == '"' && reg.data.back() == '"') {
    reg.data = reg.data.substr(1, reg.data.size() - 2);
    size_t keep = reg.data.find_last_not_of('\\');
    size_t trailing = keep == std::string::npos ? reg.data.size() : reg.data.size() - keep - 1;
    reg.data.resize(reg.data.size() - trailing / 2);
  }
  reg.parsed = true;
  return reg;
}

// The bytes a REG_DWORD or REG_SZ command stores.
std::string StoredBytes(const RegAddCommand& reg) {
  if (reg.type == "REG_DWORD") {
    return test_registry::NumberBytes(static_cast<DWORD>(std::stoul(reg.data)));
  }
  return reg.data + '\0';
}

// The marker files that an injected command would leave (C:\pwn...), each removed.
void RemoveMarkers() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("C:\\pwn*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    DeleteFileA((std::string("C:\\") + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

bool AnyMarker() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("C:\\pwn*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  FindClose(search);
  return true;
}

// Every line of blctl's text: a line it wrote (beginning with one of `starts`), and no control
// byte in it.
void ExpectOwnLines(const std::string& out, const std::vector<std::string>& starts) {
  for (size_t start = 0; start < out.size(); start = out.find('\n', start) + 1) {
    size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "an unended line: " << out.substr(start);
    std::string line = out.substr(start, end - start);
    bool own = false;
    for (const std::string& known : starts) {
      own = own || line.rfind(known, 0) == 0;
    }
    EXPECT_TRUE(own) << "a line blctl did not write: " << line;
    for (unsigned char byte : line) {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a control byte in: " << line;
    }
    // Code page 1252 (the prefix's) has no double-byte characters: no C1 byte either.
    if (GetACP() == 1252) {
      for (unsigned char byte : line) {
        EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << "a C1 byte in: " << line;
      }
    }
  }
}

const std::vector<std::string> kDoctorStarts = {"ok      ",       "problem ",    "note    ",
                                                "        hint: ", "no problems", "1 problem",
                                                "2 problems",     "3 problems",  "4 problems"};

const std::string kForgedHint =
    "C:\\a.exe\"\r\n        hint: store the manager's program path: reg add "
    "\"HKEY_CURRENT_USER\\Software\\x\" /v \"y\" /d \"z\" /f & echo INJECTED>C:\\pwn6c\r\nok      "
    "x: \"C:\\a.exe";
const std::string kEscapeSequences =
    "C:\\\x1B]52;c;SU5KRUNURUQ=\x07\x1B[2K\r\x1B[1A\\reference-manager.exe";

struct HostileValue {
  const char* name;
  std::string bytes;  // the stored bytes, terminating zero(s) included; or
  std::wstring wide;  // the text, stored through the wide API
  std::vector<DWORD> types;
};

std::vector<HostileValue> HostileValues() {
  const std::vector<DWORD> texts = {REG_SZ, REG_EXPAND_SZ};
  auto text = [&](const char* name, const std::string& value) {
    return HostileValue{name, value + '\0', L"", texts};
  };
  return {
      text("quote and ampersands", "C:\\x\" & echo INJECTED>C:\\pwn1 & \""),
      text("delayed variable", "C:\\!PATH!\\reference-manager.exe"),
      text("delayed ampersands", "!&x&!"),
      text("delayed injection", "C:\\!&echo INJECTED>C:\\pwn3&!\\m.exe"),
      text("variable", "%PATH%"),
      text("undefined variable", "C:\\%BLAPI_NO_SUCH_NAME%\\m.exe"),
      text("double percent", "C:\\100%%\\m.exe"),
      text("caret", "C:\\a^b\\m.exe"),
      text("caret quote", "C:\\a^\" & echo INJECTED>C:\\pwn8 & ^\""),
      text("CR LF", "C:\\a\r\nb.exe"),
      text("LF", "C:\\a\nb.exe"),
      text("tab", "C:\\a\tb.exe"),
      text("Ctrl-Z",
           "C:\\a\x1A"
           "b.exe"),
      text("forged hint", kForgedHint),
      text("escape sequences", kEscapeSequences),
      text("4,000 characters", "C:\\" + std::string(3990, 'd') + "\\m.exe"),
      text("trailing backslash", "C:\\Program Files\\Brimlet\\"),
      text("code page 1252", "C:\\caf\xE9\\m.exe"),
      text("C1 bytes",
           "C:\\\x80\x9B"
           "2K\\m.exe"),
      text("UTF-8", "C:\\caf\xC3\xA9\\m.exe"),
      text("UTF-8 CSI",
           "C:\\\xC2\x9B"
           "2K\\m.exe"),
      text("help switch", "/?"),
      text("smuggled type", "C:\\a /t REG_DWORD /d 5 \\m.exe"),
      {"embedded NUL",
       test_registry::Raw("C:\\a.exe\0 & echo INJECTED>C:\\pwn19\0"),
       L"",
       {REG_SZ, REG_EXPAND_SZ, REG_BINARY}},
      {"multi-string",
       test_registry::Raw("C:\\a.exe\0& echo INJECTED>C:\\pwn20\0\0"),
       L"",
       {REG_MULTI_SZ}},
      {"fullwidth quote and ampersand", "", L"C:\\x\xFF02 \xFF06 echo INJECTED>C:\\pwn21\\m.exe",
       texts},
      {"CJK", "", L"C:\\\x4E2D\x6587\\m.exe", texts},
  };
}

// Each hostile value stored as the program path and in the three listener values, as each of its
// types: doctor's text is its own lines only; each hint line of the text, and each command of
// the JSON, pasted into cmd /c and cmd /v:on /c, changes only the value it names, to the text it
// says (for an expanded path, the expansion the library would then read), and nothing else runs.
TEST_F(BlctlDoctorHints, HostileStoredValuesGiveHintsThatDoOnlyWhatTheySay) {
  RemoveMarkers();
  std::set<std::string> pastes;                   // every line and command to paste, once each
  std::map<std::string, std::string> expansions;  // a path command's text -> the expansion meant
  for (const HostileValue& value : HostileValues()) {
    for (DWORD type : value.types) {
      SCOPED_TRACE(std::string(value.name) + " as type " + std::to_string(type));
      ASSERT_TRUE(test_registry::DeleteSettings());
      std::string storedText;
      if (value.wide.empty()) {
        test_registry::PutValue(kCoreKey, manager_settings::kPathValue, type, value.bytes);
        for (const char* listener : kListeners) {
          test_registry::PutValue(kListenerKey, listener, type, value.bytes);
        }
        storedText = value.bytes.substr(0, value.bytes.find('\0'));
      } else {
        PutWide(kCoreKey, manager_settings::kPathValue, type, value.wide);
        for (const char* listener : kListeners) {
          PutWide(kListenerKey, listener, type, value.wide);
        }
        auto stored = test_registry::GetValue(kCoreKey, manager_settings::kPathValue);
        ASSERT_TRUE(stored.has_value());
        storedText = stored->data.substr(0, stored->data.find('\0'));
      }
      BlctlRun text = Blctl("doctor");
      ExpectOwnLines(text.out, kDoctorStarts);
      for (size_t at = text.out.find("hint: "); at != std::string::npos;
           at = text.out.find("hint: ", at + 1)) {
        pastes.insert(text.out.substr(at, text.out.find('\n', at) - at));
      }
      json report = DoctorJson();
      for (const json& check : report["checks"]) {
        for (const std::string& command : Commands(check)) {
          for (unsigned char byte : command) {
            EXPECT_TRUE(byte >= 0x20 && byte <= 0x7E) << command;
          }
          pastes.insert(command);
          RegAddCommand reg = ParseRegAdd(command);
          if (check["check"] == "path" && type == REG_EXPAND_SZ && reg.parsed) {
            char expanded[8192] = {};
            ASSERT_GT(ExpandEnvironmentStringsA(storedText.c_str(), expanded, sizeof expanded), 0u);
            expansions[command] = expanded;
          }
        }
      }
    }
  }
  // The pastes, each on the same settings: only the value a command names changes, to its text.
  for (const std::string& paste : pastes) {
    for (const char* form : {"cmd.exe /c ", "cmd.exe /v:on /c "}) {
      SCOPED_TRACE(form + paste);
      ASSERT_TRUE(test_registry::DeleteSettings());
      test_registry::PutText(kCoreKey, manager_settings::kPathValue, "C:\\before\\m.exe");
      test_registry::PutNumber(kListenerKey, "Local", 1);
      RegAddCommand reg = ParseRegAdd(paste);
      if (reg.parsed) {
        EXPECT_TRUE(reg.key == kCoreKey || reg.key == kListenerKey) << reg.key;
        auto meant = expansions.find(paste);
        if (meant != expansions.end()) {
          EXPECT_EQ(reg.data, meant->second);
        }
      }
      Settings before = ReadSettings();
      BlctlRun run = RunToEnd("", form + paste);
      if (reg.parsed) {
        EXPECT_EQ(run.exitCode, 0u) << run.out;
      }
      Settings after = ReadSettings();
      Settings wanted = before;
      if (reg.parsed) {
        wanted[reg.key][reg.name] = {reg.type == "REG_DWORD" ? DWORD{REG_DWORD} : DWORD{REG_SZ},
                                     StoredBytes(reg)};
      }
      EXPECT_TRUE(after == wanted) << run.out;
      EXPECT_FALSE(AnyMarker()) << run.out;
      EXPECT_FALSE(test_registry::KeyExists("Software\\x")) << run.out;
    }
  }
  EXPECT_GT(pastes.size(), 5u);
}

// The forged hint and the terminal sequences as the stored path: doctor, status and app start
// print only lines of their own, and no control byte but the line ends.
TEST_F(BlctlDoctorHints, StatusAndAppStartShowAStoredPathAsOneText) {
  RemoveMarkers();
  for (const std::string& stored : {kForgedHint, kEscapeSequences}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(test_registry::DeleteSettings());
    test_registry::PutText(kCoreKey, manager_settings::kPathValue, stored);
    ExpectOwnLines(Blctl("doctor").out, kDoctorStarts);
    const std::vector<std::string> callStarts = {"BlCheckApiStatus: ",
                                                 "BlSetAppStatus: ",
                                                 "cause: ",
                                                 "hint: ",
                                                 "path: ",
                                                 "note: ",
                                                 "blctl: "};
    BlctlRun status = Blctl("status");
    ExpectOwnLines(status.out, callStarts);
    BlctlRun start = Blctl("--timeout 20 app start");
    EXPECT_NE(start.exitCode, 0u) << start.out;
    ExpectOwnLines(start.out, callStarts);
    EXPECT_TRUE(Contains(start.out, "\npath: \"")) << start.out;
    EXPECT_FALSE(AnyMarker());
  }
}

// --- a text the system cannot expand whole --------------------------------------------------

// A REG_EXPAND_SZ path longer than the system expands (its strings hold 32,766 characters), or
// whose expansion is: the system's answer is no expansion of it (an empty text, a few stray
// bytes, a text cut short), so doctor shows none and says the repair in words, with no command,
// in both architectures.
TEST_F(BlctlDoctorHints, AnExpansionTheSystemCannotMakeWholeIsSaidInWords) {
  std::string variable(20000, 'v');
  ScopedEnvironmentVariable big("BLAPI_BIG_FOLDER", variable);
  const std::pair<const char*, std::string> cases[] = {
      {"a stored text of 40,000 characters",
       "%SystemRoot%\\" + std::string(40000, 'b') + "\\m.exe"},
      {"a stored text of 33,000 characters", std::string(33000, 'c') + "%SystemRoot%\\m.exe"},
      {"an expansion of 40,000 characters", "%BLAPI_BIG_FOLDER%%BLAPI_BIG_FOLDER%\\m.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(test_registry::DeleteSettings());
    test_registry::PutValue(kCoreKey, manager_settings::kPathValue, REG_EXPAND_SZ, c.second + '\0');
    json check = CheckNamed(DoctorJson(), "path");
    ASSERT_EQ(check["result"], "problem") << check.dump().substr(0, 2000);
    std::string message = check["message"];
    EXPECT_TRUE(Contains(message,
                         "(expanded: not at all: the system expands at most 32766 "
                         "characters, and this text or its expansion is longer)"))
        << message.substr(message.size() > 300 ? message.size() - 300 : 0);
    EXPECT_TRUE(Commands(check).empty()) << check["hint"];
    std::string hint = check["hint"];
    EXPECT_TRUE(Contains(hint, "install the manager in a folder with a shorter path")) << hint;
  }
}

// --- the two expansions of a 64-bit prefix --------------------------------------------------

std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// A file at `folder`\BlapiExpansionTest\m.exe, or none; the folder goes with it.
void PlaceFile(const std::string& folder, bool present) {
  std::string directory = folder + "\\BlapiExpansionTest";
  std::string file = directory + "\\m.exe";
  if (!present) {
    DeleteFileA(file.c_str());
    RemoveDirectoryA(directory.c_str());
    return;
  }
  CreateDirectoryA(directory.c_str(), nullptr);
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
  CloseHandle(handle);
}

// %ProgramFiles% and %CommonProgramFiles% name other folders for 32-bit and 64-bit programs in a
// 64-bit prefix: doctor, of either architecture, shows both and stores the one whose file exists;
// where both or neither exist, it says so in words. (A 32-bit prefix has one expansion: skipped.)
TEST_F(BlctlDoctorHints, AProgramFilesPathExpandsToTheFolderWhoseFileExists) {
  struct View {
    const char* variable;
    std::string sixtyFour;
    std::string thirtyTwo;
  };
  const View views[] = {
      {"%ProgramFiles%", Variable("ProgramW6432"), Variable("ProgramFiles(x86)")},
      {"%CommonProgramFiles%", Variable("CommonProgramW6432"), Variable("CommonProgramFiles(x86)")},
  };
  if (views[0].sixtyFour.empty() || views[0].thirtyTwo.empty()) {
    GTEST_SKIP() << "a 32-bit prefix: every program expands these alike";
  }
  for (const View& view : views) {
    for (int present = 0; present < 4; ++present) {
      bool sixtyFour = (present & 1) != 0;
      bool thirtyTwo = (present & 2) != 0;
      SCOPED_TRACE(std::string(view.variable) + (sixtyFour ? ", 64-bit file" : "") +
                   (thirtyTwo ? ", 32-bit file" : ""));
      PlaceFile(view.sixtyFour, sixtyFour);
      PlaceFile(view.thirtyTwo, thirtyTwo);
      ASSERT_TRUE(test_registry::DeleteSettings());
      std::string stored = std::string(view.variable) + "\\BlapiExpansionTest\\m.exe";
      test_registry::PutValue(kCoreKey, manager_settings::kPathValue, REG_EXPAND_SZ, stored + '\0');
      json check = CheckNamed(DoctorJson(), "path");
      ASSERT_EQ(check["result"], "problem") << check.dump();
      std::string message = check["message"];
      std::string sixtyFourPath = view.sixtyFour + "\\BlapiExpansionTest\\m.exe";
      std::string thirtyTwoPath = view.thirtyTwo + "\\BlapiExpansionTest\\m.exe";
      EXPECT_TRUE(Contains(message, "64-bit programs: \"" + sixtyFourPath + "\"")) << message;
      EXPECT_TRUE(Contains(message, "32-bit programs: \"" + thirtyTwoPath + "\"")) << message;
      std::vector<std::string> commands = Commands(check);
      std::string hint = check["hint"];
      if (sixtyFour != thirtyTwo) {
        ASSERT_EQ(commands.size(), 1u) << check.dump();
        std::string meant = sixtyFour ? sixtyFourPath : thirtyTwoPath;
        EXPECT_TRUE(Contains(commands[0], QuotedForReg(meant))) << commands[0];
        ASSERT_TRUE(RunAsBatch(commands));
        auto value = test_registry::GetValue(kCoreKey, manager_settings::kPathValue);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(value->data, meant + '\0');
      } else if (sixtyFour) {
        EXPECT_TRUE(commands.empty()) << check.dump();
        EXPECT_TRUE(Contains(hint, "both files exist")) << hint;
      } else {
        EXPECT_TRUE(Contains(message, "no file exists at either")) << message;
        for (const std::string& command : commands) {
          EXPECT_FALSE(Contains(command, "BlapiExpansionTest")) << command;
        }
      }
    }
    PlaceFile(view.sixtyFour, false);
    PlaceFile(view.thirtyTwo, false);
  }
}

}  // namespace
