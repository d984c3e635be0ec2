// The reference manager as the library meets it: a process of its own, reached with FindWindowA
// and SendMessageA, whose settings are read straight from the registry and whose log tells what
// it received. Every test starts from no settings and no manager, and leaves none.
#include "blapi.h"

#include "launch_switches.h"
#include "manager/manager_link.h"
#include "manager_settings.h"
#include "settings/settings_store.h"
#include "support/blctl_run.h"
#include "support/manager_process_environment.h"
#include "support/reference_manager_process.h"
#include "support/test_registry.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Bounds, not expectations: a window appears in about 100 ms under Wine.
const milliseconds kWindowTimeout(10000);
const milliseconds kExitTimeout(10000);
// How long a test watches for something that must not happen.
const milliseconds kQuietPeriod(300);

constexpr const char* kSection = manager_settings::kListenerSection;
const char kSeveral[] = "BLAPI_REFMGR_MULTIPLE_INSTANCES";
const char kNoteClass[] = "BrimletManagerNote";

DWORD Send(WPARAM command, LPARAM argument = 0) {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  EXPECT_NE(window, nullptr);
  return static_cast<DWORD>(SendMessageA(window, MANAGER_API_MESSAGE, command, argument));
}

void SendCommand(WORD id) {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  ASSERT_NE(window, nullptr);
  SendMessageA(window, WM_COMMAND, id, 0);
}

// The stored flag, or `missing` when there is no 4-byte REG_DWORD.
DWORD StoredFlag(const char* valueName, DWORD missing = 0xDEAD) {
  DWORD flag = 0;
  return test_registry::ReadNumber(test_registry::SectionKey(kSection), valueName, &flag) ? flag
                                                                                          : missing;
}

struct ClassCount {
  DWORD processId;
  const char* className;
  int count;
};

BOOL CALLBACK CountWindowOfClass(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ClassCount*>(parameter);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && lstrcmpiA(className, search->className) == 0) {
    ++search->count;
  }
  return TRUE;
}

int TopLevelWindowsOfClass(DWORD processId, const char* className) {
  ClassCount search{processId, className, 0};
  EnumWindows(CountWindowOfClass, reinterpret_cast<LPARAM>(&search));
  return search.count;
}

double Seconds(unsigned long long ticks, unsigned long long frequency) {
  return static_cast<double>(ticks) / static_cast<double>(frequency);
}

testing::Environment* const kEndManagersAtExit =
    testing::AddGlobalTestEnvironment(new EndManagersAtExit);

class ReferenceManager : public testing::Test {
 protected:
  void SetUp() override {
    EndManagerProcesses();
    ASSERT_TRUE(test_registry::DeleteSettings());
    logPath_ = UniqueTemporaryPath("reference-manager") + ".log";
  }

  void TearDown() override {
    manager_.Terminate();
    EndManagerProcesses();
    EXPECT_TRUE(test_registry::DeleteSettings());
    DeleteFileA(logPath_.c_str());
  }

  // Starts the manager with its log on and returns its window once it exists.
  HWND Start(EnvironmentVariables environment = {}, const std::string& switches = "") {
    environment.emplace_back("BLAPI_REFMGR_LOG", logPath_);
    if (!manager_.Start(environment, switches)) {
      ADD_FAILURE() << "CreateProcessA failed with " << manager_.LastError();
      return nullptr;
    }
    HWND window = manager_.WaitForWindow(kWindowTimeout);
    EXPECT_NE(window, nullptr) << "no manager window";
    return window;
  }

  std::vector<ManagerLogLine> Log(const std::string& event) const {
    return LogLinesOf(ReadManagerLog(logPath_), event, manager_.Id());
  }

  ManagerLogLine OnlyLine(const std::string& event) const {
    std::vector<ManagerLogLine> lines = Log(event);
    EXPECT_EQ(lines.size(), 1u) << event;
    return lines.empty() ? ManagerLogLine{} : lines.front();
  }

  unsigned long long Frequency() const {
    return std::strtoull(OnlyLine("start").Field("frequency").c_str(), nullptr, 10);
  }

  // Waits for the process to end, as it does once its window has closed.
  void ExpectExit() {
    ASSERT_TRUE(manager_.WaitForExit(kExitTimeout));
    EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
    EXPECT_EQ(manager_.ExitCode(), 0u);
  }

  ReferenceManagerProcess manager_;
  std::string logPath_;
};

struct Exchange {
  WPARAM command;
  LPARAM argument;
  DWORD reply;
};

TEST_F(ReferenceManager, RepliesToEachSubCommandAndLogsIt) {
  HWND window = Start();
  ASSERT_NE(window, nullptr);
  const Exchange exchanges[] = {
      {CMD_STATUS, 0, MANAGER_ACK},
      {CMD_SYNC_STATUS, 0, 0},
      {CMD_RESET_COMM, 0, 1},
      {CMD_CUSTOM_DLG, 0, 1},
      {CMD_SETUP_DLG, 0, 1},
      {CMD_SHOW_LOG, 5, 1},
      {CMD_FILE_LINK, static_cast<LPARAM>(0xA5A5A5A5u), 1},
      {CMD_REFRESH_CONDUITS, 0, 0},
      {9, 77, 0},  // no such sub-command
  };
  for (const Exchange& exchange : exchanges) {
    EXPECT_EQ(Send(exchange.command, exchange.argument), exchange.reply) << exchange.command;
  }
  EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), window);

  std::vector<ManagerLogLine> messages = Log("message");
  ASSERT_EQ(messages.size(), std::size(exchanges));
  for (size_t i = 0; i < messages.size(); ++i) {
    const Exchange& exchange = exchanges[i];
    EXPECT_EQ(messages[i].Field("cmd"), std::to_string(exchange.command));
    char argument[16];
    char reply[16];
    snprintf(argument, sizeof argument, "0x%08lX", static_cast<unsigned long>(exchange.argument));
    snprintf(reply, sizeof reply, "0x%08lX", static_cast<unsigned long>(exchange.reply));
    EXPECT_EQ(messages[i].Field("lparam"), argument);
    EXPECT_EQ(messages[i].Field("reply"), reply);
  }
}

TEST_F(ReferenceManager, AcknowledgedQuitClosesTheWindowAndEndsTheProcess) {
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(Send(CMD_QUIT), MANAGER_ACK);
  ExpectExit();

  ManagerLogLine start = OnlyLine("start");
  ManagerLogLine created = OnlyLine("window-created");
  ManagerLogLine quit = OnlyLine("message");
  ManagerLogLine destroyed = OnlyLine("window-destroyed");
  EXPECT_GT(Frequency(), 0u);
  EXPECT_EQ(start.Pid(), manager_.Id());
  EXPECT_EQ(quit.Field("cmd"), "1");
  EXPECT_EQ(OnlyLine("close").Field("delay"), "0");
  EXPECT_EQ(OnlyLine("exit").Field("code"), "0");
  EXPECT_LE(start.Qpc(), created.Qpc());
  EXPECT_LE(created.Qpc(), quit.Qpc());
  EXPECT_LE(quit.Qpc(), destroyed.Qpc());
}

struct ListenerCase {
  WORD toggle;
  const char* valueName;
  DWORD defaultFlag;
};

const ListenerCase kListeners[] = {
    {IDM_TOGGLE_LOCAL, "Local", 1},
    {IDM_TOGGLE_MODEM, "Modem", 0},
    {IDM_TOGGLE_NETWORK, "Network", 0},
};

// The library reads the flag back as soon as its send returns: it must be stored by then.
TEST_F(ReferenceManager, ToggleStoresTheSwitchedFlagBeforeTheSendReturns) {
  ASSERT_NE(Start(), nullptr);
  for (const ListenerCase& listener : kListeners) {
    SendCommand(listener.toggle);
    std::optional<test_registry::StoredValue> stored =
        test_registry::GetValue(test_registry::SectionKey(kSection), listener.valueName);
    ASSERT_TRUE(stored.has_value()) << listener.valueName;
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_DWORD)) << listener.valueName;
    EXPECT_EQ(StoredFlag(listener.valueName), 1 - listener.defaultFlag) << listener.valueName;
    SendCommand(listener.toggle);
    EXPECT_EQ(StoredFlag(listener.valueName), listener.defaultFlag) << listener.valueName;
  }
  std::vector<ManagerLogLine> toggles = Log("toggle");
  ASSERT_EQ(toggles.size(), 6u);
  EXPECT_EQ(toggles[0].Field("listener"), "Local");
  EXPECT_EQ(toggles[0].Field("was"), "0x00000001");
  EXPECT_EQ(toggles[0].Field("now"), "0x00000000");
  EXPECT_EQ(toggles[0].Field("stored"), "yes");
  EXPECT_EQ(toggles[5].Field("listener"), "Network");
  EXPECT_EQ(toggles[5].Field("wparam"), "0x0000800D");
}

// The stored flag is the listener's state as it stands when the toggle comes, whoever wrote it:
// nonzero is on, and an unreadable flag counts as the default.
TEST_F(ReferenceManager, ToggleSwitchesTheFlagAsStoredAtThatMoment) {
  ASSERT_NE(Start(), nullptr);
  test_registry::PutNumber(test_registry::SectionKey(kSection), "Network", 7);
  SendCommand(IDM_TOGGLE_NETWORK);
  EXPECT_EQ(StoredFlag("Network"), 0u);

  test_registry::PutNumber(test_registry::SectionKey(kSection), "Local", 0);
  SendCommand(IDM_TOGGLE_LOCAL);
  EXPECT_EQ(StoredFlag("Local"), 1u);

  test_registry::PutText(test_registry::SectionKey(kSection), "Modem", "1");
  SendCommand(IDM_TOGGLE_MODEM);
  EXPECT_EQ(StoredFlag("Modem"), 0u) << "the text \"1\" is on, as the library reads it";
}

// The manager and the library read a stored flag alike, so that a switch the library asks for is
// the one the manager makes: the manager's "was" is the library's reading of the same value, and
// the flag it stores is that one switched over.
TEST_F(ReferenceManager, ReadsAStoredFlagAsTheLibraryDoes) {
  using std::string;
  struct Case {
    const char* what;
    DWORD type;
    string bytes;
    DWORD expected;  // as the manager and the library read it, for "Modem" (default 0)
  };
  const Case cases[] = {
      {"text 0", REG_SZ, string("0", 2), 0},
      {"text 1", REG_SZ, string("1", 2), 1},
      {"text 7 after blanks", REG_SZ, string(" \t7", 4), 7},
      {"text -1", REG_SZ, string("-1", 3), 0xFFFFFFFF},
      {"text 12 and more", REG_SZ, string("12ab", 5), 12},
      {"text without digits", REG_SZ, string("on", 3), 0},
      {"text of 15 characters", REG_SZ, string("000000000000001", 16), 1},
      {"text of 16 characters", REG_SZ, string("0000000000000001", 17), 0},
      {"text without terminator", REG_SZ, string("3"), 3},
      {"2-byte number", REG_DWORD, string("\x05\x01", 2), 0x105},
      {"6-byte number", REG_DWORD, string("\x01\0\0\0\0\0", 6), 0},
      {"binary", REG_BINARY, string("\x01\0\0\0", 4), 0},
      {"expandable text", REG_EXPAND_SZ, string("1", 2), 0},
  };
  ASSERT_NE(Start(), nullptr);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    test_registry::PutValue(test_registry::SectionKey(kSection), "Modem", row.type, row.bytes);
    // As the library reads a listener's flag: a read that fails leaves the default, 0 for Modem.
    DWORD library = 0;
    ReadSettingNumber(kSection, "Modem", &library, 0);
    EXPECT_EQ(library, row.expected) << "the library's reading";
    size_t before = Log("toggle").size();
    SendCommand(IDM_TOGGLE_MODEM);
    std::vector<ManagerLogLine> toggles = Log("toggle");
    ASSERT_EQ(toggles.size(), before + 1);
    char was[16];
    snprintf(was, sizeof was, "0x%08lX", static_cast<unsigned long>(library));
    EXPECT_EQ(toggles.back().Field("was"), was);
    EXPECT_EQ(StoredFlag("Modem"), library != 0 ? 0u : 1u);
  }
}

TEST_F(ReferenceManager, ChosenListenersAreSwitchedButNotStored) {
  struct Case {
    const char* noStore;
    bool localStored;
    bool modemStored;
  };
  for (const Case& row : {Case{"modem", true, false}, Case{"all", false, false},
                          Case{"network,local", false, true}}) {
    SCOPED_TRACE(row.noStore);
    ASSERT_NE(Start({{"BLAPI_REFMGR_NO_STORE", row.noStore}}), nullptr);
    SendCommand(IDM_TOGGLE_LOCAL);
    SendCommand(IDM_TOGGLE_MODEM);
    EXPECT_EQ(StoredFlag("Local"), row.localStored ? 0u : 0xDEADu);
    EXPECT_EQ(StoredFlag("Modem"), row.modemStored ? 1u : 0xDEADu);
    std::vector<ManagerLogLine> toggles = Log("toggle");
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[1].Field("now"), "0x00000001");
    EXPECT_EQ(toggles[1].Field("stored"), row.modemStored ? "yes" : "no");
    manager_.Terminate();
    ASSERT_TRUE(test_registry::DeleteSettings());
  }
}

// The command lines the library builds for the launch flags 0, 0x1, 0x3, 0x113, 0x200 and
// 0x10000, and a few more: the manager sees exactly the switches it was given.
TEST_F(ReferenceManager, LogsItsCommandLineAndTheSwitchesItFound) {
  struct Case {
    const char* commandLine;
    const char* switches;
    const char* unknown;
  };
  const Case cases[] = {
      {" -r", "-r", nullptr},
      {" -d", "-d", nullptr},
      {" -d -v -l1", "-d -v -l1", nullptr},
      {" -l2", "-l2", nullptr},
      {" -c", "-c", nullptr},
      {" -r -v -l1 -l2 -c", "-r -v -l1 -l2 -c", nullptr},
      {" -c -l2 -d", "-d -l2 -c", nullptr},
      {" -d -x", "-d", "-x"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.commandLine);
    ASSERT_NE(Start({}, row.commandLine), nullptr);
    EXPECT_EQ(OnlyLine("start").Field("command-line"), row.commandLine);
    EXPECT_EQ(OnlyLine("switches").Field("list"), row.switches);
    std::vector<ManagerLogLine> unknown = Log("unknown-switch");
    ASSERT_EQ(unknown.size(), row.unknown != nullptr ? 1u : 0u);
    if (row.unknown != nullptr) {
      EXPECT_EQ(unknown[0].Field("text"), row.unknown);
    }
    manager_.Terminate();
  }
}

// What a starter puts in the command line or the environment never ends a line of the log nor
// forges one: a line end, a tab, ESC, DEL and a byte 0x9D are written as escapes, a blank in a
// variable's name as \x20, and every line of the log is one the manager wrote.
TEST_F(ReferenceManager, TextFromOutsideStaysInItsOwnLineOfTheLog) {
  const std::string forged = "\nmessage pid=1 qpc=1 cmd=1 lparam=0x00000000 reply=0x0BEC5ACE";
  const std::string forgedShown = "\\nmessage pid=1 qpc=1 cmd=1 lparam=0x00000000 reply=0x0BEC5ACE";
  ASSERT_NE(Start({{"BLAPI_REFMGR_QUIT", "refuse" + forged},
                   {"BLAPI_REFMGR_A B\r\nwindow-destroyed", "0"},
                   {"BLAPI_REFMGR_QUIET", "\t\x1B[31m\x7F\x9D"}},
                  " -d -x\x1B]0;t\x07\r\nexit"),
            nullptr);
  EXPECT_EQ(OnlyLine("start").Field("command-line"), " -d -x\\x1B]0;t\\x07\\r\\nexit");
  EXPECT_EQ(OnlyLine("switches").Field("list"), "-d");
  std::vector<ManagerLogLine> unknown = Log("unknown-switch");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].Field("text"), "-x\\x1B]0;t\\x07\\r\\nexit");
  std::string log = ReadTextFile(logPath_);
  std::map<std::string, ManagerLogLine> settings;
  for (const ManagerLogLine& setting : Log("setting")) {
    settings[setting.Field("name")] = setting;
  }
  EXPECT_EQ(settings["BLAPI_REFMGR_QUIT"].Field("value"), "refuse" + forgedShown) << log;
  EXPECT_EQ(settings["BLAPI_REFMGR_QUIT"].Field("understood"), "no");
  EXPECT_EQ(settings["BLAPI_REFMGR_A\\x20B\\r\\nwindow-destroyed"].Field("value"), "0") << log;
  EXPECT_EQ(settings["BLAPI_REFMGR_QUIET"].Field("value"), "\\t\\x1B[31m\\x7F\\x9D") << log;
  // Every line is the manager's own: an event it writes, from its process, and no control byte.
  const std::set<std::string> events = {"start", "setting", "switches", "unknown-switch",
                                        "window-created"};
  for (const ManagerLogLine& line : ReadManagerLog(logPath_)) {
    EXPECT_EQ(events.count(line.event), 1u) << line.event;
    EXPECT_EQ(line.Pid(), manager_.Id()) << line.event;
  }
  for (char c : log) {
    unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << static_cast<int>(byte);
  }
  EXPECT_EQ(Send(CMD_QUIT), MANAGER_ACK) << "the quit is accepted: QUIT was not understood";
  ExpectExit();
}

// The library's table of launch switches against the manager's own parser: the command line the
// library builds for each switch's flag is that switch alone to the manager, and a flag that
// overrides another leaves only its own switch.
TEST_F(ReferenceManager, TakesEachSwitchOfTheLibrarysTable) {
  // The switches the manager found for the command line the library builds for `flags`.
  auto switchesFor = [this](DWORD flags) {
    TextBuffer commandLine;
    EXPECT_TRUE(ManagerLink().AppendStartSwitches(flags, commandLine));
    std::string found = "(no manager)";
    if (Start({}, commandLine.CStr()) != nullptr) {
      found = OnlyLine("switches").Field("list");
      EXPECT_TRUE(Log("unknown-switch").empty());
    }
    manager_.Terminate();
    return found;
  };
  for (const LaunchSwitch& row : kLaunchSwitches) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(switchesFor(FlagOf(row)), row.text + 1);  // the manager lists it without the space
    if (OverridingFlagOf(row) != 0) {
      EXPECT_EQ(switchesFor(FlagOf(row) | OverridingFlagOf(row)).find(row.text + 1),
                std::string::npos);
    }
  }
}

// With an empty command line the program sees its own quoted path, and no switch in it.
TEST_F(ReferenceManager, EmptyCommandLineGivesNoSwitches) {
  ASSERT_NE(Start({}, ""), nullptr);
  EXPECT_EQ(OnlyLine("start").Field("command-line"), "\"" + ReferenceManagerPath() + "\"");
  EXPECT_EQ(OnlyLine("switches").Field("list"), "none");
  EXPECT_TRUE(Log("unknown-switch").empty());
}

// --help prints the usage to the standard output it was given and exits 0 at once: no window, no
// log, whatever else the command line holds. (Before it, the manager started in the foreground.)
TEST_F(ReferenceManager, HelpPrintsTheUsageAndStartsNoManager) {
  SetEnvironmentVariableA("BLAPI_REFMGR_LOG", logPath_.c_str());
  for (const char* words : {" --help", " -d --help"}) {
    SCOPED_TRACE(words);
    BlctlRun run = RunProgram(ReferenceManagerPath(), "\"" + ReferenceManagerPath() + "\"" + words,
                              kExitTimeout, false);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out.rfind("usage: reference-manager.exe [-d] [-r] [-v] [-l1] [-l2] [-c]\n", 0),
              0u)
        << run.out;
    EXPECT_TRUE(Contains(run.out, "\n--help  print this and exit 0, starting no manager\n"))
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
  }
  SetEnvironmentVariableA("BLAPI_REFMGR_LOG", nullptr);
  EXPECT_EQ(GetFileAttributesA(logPath_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ReferenceManager, QuitModes) {
  struct Case {
    const char* name;
    const char* value;
    DWORD reply;
    bool closes;
    unsigned minimumCloseMs;
  };
  const Case cases[] = {
      {"BLAPI_REFMGR_QUIT", "refuse", 0, false, 0},
      {"BLAPI_REFMGR_QUIT", "refuse-close", 0, true, 0},
      {"BLAPI_REFMGR_QUIT", "accept", MANAGER_ACK, true, 0},
      {"BLAPI_REFMGR_REPLY_1", "0x1234", 0x1234, true, 0},
      {"BLAPI_REFMGR_CLOSE_DELAY", "300", MANAGER_ACK, true, 300},
      {"BLAPI_REFMGR_CLOSE_DELAY", "never", MANAGER_ACK, false, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.name) + "=" + row.value);
    ASSERT_NE(Start({{row.name, row.value}}), nullptr);
    EXPECT_EQ(Send(CMD_QUIT), row.reply);
    if (row.closes) {
      ExpectExit();
      double closedAfter =
          Seconds(OnlyLine("window-destroyed").Qpc() - OnlyLine("message").Qpc(), Frequency());
      // A timer may fire a little early by the performance counter's reckoning.
      EXPECT_GE(closedAfter * 1000, row.minimumCloseMs * 0.95);
    } else {
      std::this_thread::sleep_for(kQuietPeriod);
      EXPECT_NE(FindManagerWindowOf(manager_.Id()), nullptr);
      EXPECT_TRUE(manager_.IsRunning());
      EXPECT_TRUE(Log("window-destroyed").empty());
    }
    manager_.Terminate();
  }
}

TEST_F(ReferenceManager, WindowCreatedLate) {
  ASSERT_TRUE(
      manager_.Start({{"BLAPI_REFMGR_WINDOW_DELAY", "300"}, {"BLAPI_REFMGR_LOG", logPath_}}));
  EXPECT_EQ(FindManagerWindowOf(manager_.Id()), nullptr);
  ASSERT_NE(manager_.WaitForWindow(kWindowTimeout), nullptr);
  double createdAfter =
      Seconds(OnlyLine("window-created").Qpc() - OnlyLine("start").Qpc(), Frequency());
  EXPECT_GE(createdAfter * 1000, 300 * 0.95);
  EXPECT_EQ(OnlyLine("window-delay").Field("delay"), "300");
  EXPECT_EQ(Send(CMD_STATUS), MANAGER_ACK);
}

// A process without a window is found by its program's name, and ended with the rest.
TEST_F(ReferenceManager, WindowNeverCreated) {
  ASSERT_TRUE(
      manager_.Start({{"BLAPI_REFMGR_WINDOW_DELAY", "never"}, {"BLAPI_REFMGR_LOG", logPath_}}));
  EXPECT_EQ(manager_.WaitForWindow(kQuietPeriod), nullptr);
  EXPECT_TRUE(manager_.IsRunning());
  ASSERT_TRUE(WaitForLogLine(logPath_, "window-never", manager_.Id(), kWindowTimeout));
  EXPECT_TRUE(Log("window-created").empty());
  EXPECT_EQ(EndManagerProcesses(), 1);
  EXPECT_TRUE(manager_.WaitForExit(milliseconds(0)));
}

TEST_F(ReferenceManager, ChosenRepliesReplaceTheUsualOnes) {
  ASSERT_NE(Start({{"BLAPI_REFMGR_REPLY_0", "5"},
                   {"BLAPI_REFMGR_REPLY_2", "7"},
                   {"BLAPI_REFMGR_REPLY_6", "0"},
                   {"BLAPI_REFMGR_REPLY_8", "0x10000003"},
                   {"BLAPI_REFMGR_REPLY_0x2A", "4294967295"}}),
            nullptr);
  EXPECT_EQ(Send(CMD_STATUS), 5u);
  EXPECT_EQ(Send(CMD_SYNC_STATUS), 7u);
  EXPECT_EQ(Send(CMD_SHOW_LOG, 3), 0u);
  EXPECT_EQ(Send(CMD_REFRESH_CONDUITS), 0x10000003u);
  EXPECT_EQ(Send(42), 0xFFFFFFFFu);
  EXPECT_EQ(Send(CMD_SETUP_DLG), 1u) << "a sub-command without a chosen reply keeps its own";
  for (const ManagerLogLine& setting : Log("setting")) {
    EXPECT_EQ(setting.Field("understood"), "yes") << setting.Field("name");
  }
}

TEST_F(ReferenceManager, SettingsItCannotReadAreLoggedAndChangeNothing) {
  ASSERT_NE(Start({{"BLAPI_REFMGR_QUIT", "maybe"},
                   {"BLAPI_REFMGR_REPLY_0", "0x1FFFFFFFF"},
                   {"BLAPI_REFMGR_CLOSE_DELAY", "soon"},
                   {"BLAPI_REFMGR_QUITE", "1"}}),
            nullptr);
  std::vector<ManagerLogLine> settings = Log("setting");
  ASSERT_EQ(settings.size(), 5u);  // with the log's own
  int understood = 0;
  for (const ManagerLogLine& setting : settings) {
    understood += setting.Field("understood") == "yes" ? 1 : 0;
  }
  EXPECT_EQ(understood, 1);
  EXPECT_EQ(Send(CMD_STATUS), MANAGER_ACK);
  EXPECT_EQ(Send(CMD_QUIT), MANAGER_ACK);
  ExpectExit();
}

TEST_F(ReferenceManager, DialogCommandsOpenOneModelessNoteUnlessQuiet) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "default");
    EnvironmentVariables environment;
    if (quiet) {
      environment.emplace_back("BLAPI_REFMGR_QUIET", "1");
    }
    ASSERT_NE(Start(environment), nullptr);
    for (WPARAM command : {CMD_SETUP_DLG, CMD_CUSTOM_DLG, CMD_SHOW_LOG, CMD_FILE_LINK}) {
      EXPECT_EQ(Send(command, 1), 1u) << command;
    }
    EXPECT_EQ(TopLevelWindowsOfClass(manager_.Id(), kNoteClass), quiet ? 0 : 1);
    EXPECT_EQ(Send(CMD_QUIT), MANAGER_ACK);
    ExpectExit();
  }
}

// Sends a message from a thread of its own, since it may never come back.
std::future<DWORD> SendFromThread(UINT message, WPARAM wParam) {
  HWND window = FindWindowA(MANAGER_WINDOW_CLASS, nullptr);
  std::packaged_task<DWORD()> task([window, message, wParam] {
    return static_cast<DWORD>(SendMessageA(window, message, wParam, 0));
  });
  std::future<DWORD> reply = task.get_future();
  std::thread(std::move(task)).detach();
  return reply;
}

TEST_F(ReferenceManager, HangsOnTheChosenCommandUntilEnded) {
  struct Case {
    const char* name;
    const char* value;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"BLAPI_REFMGR_HANG_CMD", "5", MANAGER_API_MESSAGE, CMD_SETUP_DLG},
      {"BLAPI_REFMGR_HANG_ID", "0x8007", WM_COMMAND, IDM_TOGGLE_MODEM},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    HWND window = Start({{row.name, row.value}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Send(CMD_STATUS), MANAGER_ACK) << "other commands answer until the hang";
    std::future<DWORD> held = SendFromThread(row.message, row.wParam);
    ASSERT_TRUE(WaitForLogLine(logPath_, "hang", manager_.Id(), kWindowTimeout));

    // Every other send now waits too.
    DWORD_PTR reply = 0;
    EXPECT_EQ(SendMessageTimeoutA(window, MANAGER_API_MESSAGE, CMD_STATUS, 0, SMTO_NORMAL,
                                  static_cast<UINT>(kQuietPeriod.count()), &reply),
              0);
    EXPECT_EQ(held.wait_for(milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(StoredFlag("Modem"), 0xDEADu) << "a held toggle stores nothing";

    manager_.Terminate();
    ASSERT_EQ(held.wait_for(kExitTimeout), std::future_status::ready);
    EXPECT_EQ(held.get(), 0u);
  }
}

// The variables as a table writes them, without the prefix every one of them has.
EnvironmentVariables Prefixed(const EnvironmentVariables& variables) {
  EnvironmentVariables prefixed;
  for (const auto& variable : variables) {
    prefixed.emplace_back("BLAPI_REFMGR_" + variable.first, variable.second);
  }
  return prefixed;
}

std::string HexText(DWORD value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// One send of a stateful case and what it must come to: for a sub-command its reply ("ack" for
// MANAGER_ACK, else 0x…), after "late " when the manager logged a late answer to it; for a
// toggle "stored" or "not stored"; "hang" when the manager holds it, "exit" when the manager
// ended on it.
struct OccurrenceStep {
  UINT message;
  WPARAM wParam;
  const char* seen;
};

OccurrenceStep Quit(const char* seen) { return {MANAGER_API_MESSAGE, CMD_QUIT, seen}; }
OccurrenceStep Status(const char* seen) { return {MANAGER_API_MESSAGE, CMD_STATUS, seen}; }
OccurrenceStep Toggle(WORD id, const char* seen) { return {WM_COMMAND, id, seen}; }

// Each misbehaviour that acts on a command with its _TIMES and _AFTER companions: which
// occurrences of the command it acts on, counted for the command whichever variable acts on it
// (a listener's toggles are its own command).
TEST_F(ReferenceManager, CompanionsChooseTheOccurrencesAMisbehaviourActsOn) {
  struct Case {
    const char* what;
    EnvironmentVariables variables;
    std::vector<OccurrenceStep> steps;
  };
  // An accepted quit leaves the window open with CLOSE_DELAY=never, so that the quits after it
  // can be seen.
  const std::pair<std::string, std::string> stay{"CLOSE_DELAY", "never"};
  const Case cases[] = {
      {"QUIT, the first two",
       {{"QUIT", "refuse"}, {"QUIT_TIMES", "2"}, stay},
       {Quit("0x00000000"), Quit("0x00000000"), Quit("ack"), Quit("ack")}},
      {"QUIT, after the first",
       {{"QUIT", "refuse"}, {"QUIT_AFTER", "1"}, stay},
       {Quit("ack"), Quit("0x00000000"), Quit("0x00000000")}},
      {"QUIT, the second and third",
       {{"QUIT", "refuse"}, {"QUIT_AFTER", "1"}, {"QUIT_TIMES", "2"}, stay},
       {Quit("ack"), Quit("0x00000000"), Quit("0x00000000"), Quit("ack")}},
      {"QUIT, none", {{"QUIT", "refuse"}, {"QUIT_TIMES", "0"}, stay}, {Quit("ack"), Quit("ack")}},
      {"QUIT and REPLY_1 count the same quits",
       {{"QUIT", "refuse"}, {"QUIT_TIMES", "1"}, {"REPLY_1", "0x55"}, {"REPLY_1_AFTER", "1"}, stay},
       {Quit("0x00000000"), Quit("0x00000055"), Quit("0x00000055")}},
      {"REPLY_0, the first",
       {{"REPLY_0", "7"}, {"REPLY_0_TIMES", "1"}},
       {Status("0x00000007"), Status("ack"), Status("ack")}},
      {"REPLY_0x0, after the first two, named another way",
       {{"REPLY_0x0", "7"}, {"reply_0_after", "2"}},
       {Status("ack"), Status("ack"), Status("0x00000007"), Status("0x00000007")}},
      {"LATE_0, the first",
       {{"LATE_0", "100"}, {"LATE_0_TIMES", "1"}},
       {Status("late ack"), Status("ack"), Status("ack")}},
      {"LATE_0, the second only",
       {{"LATE_0", "100"}, {"LATE_0_AFTER", "1"}, {"LATE_0_TIMES", "1"}},
       {Status("ack"), Status("late ack"), Status("ack")}},
      {"NO_STORE, each listener's first",
       {{"NO_STORE", "local,modem"}, {"NO_STORE_TIMES", "1"}},
       {Toggle(IDM_TOGGLE_LOCAL, "not stored"), Toggle(IDM_TOGGLE_MODEM, "not stored"),
        Toggle(IDM_TOGGLE_NETWORK, "stored"), Toggle(IDM_TOGGLE_LOCAL, "stored"),
        Toggle(IDM_TOGGLE_MODEM, "stored")}},
      {"NO_STORE, after each listener's first two",
       {{"NO_STORE", "all"}, {"NO_STORE_AFTER", "2"}},
       {Toggle(IDM_TOGGLE_MODEM, "stored"), Toggle(IDM_TOGGLE_LOCAL, "stored"),
        Toggle(IDM_TOGGLE_MODEM, "stored"), Toggle(IDM_TOGGLE_MODEM, "not stored"),
        Toggle(IDM_TOGGLE_LOCAL, "stored"), Toggle(IDM_TOGGLE_LOCAL, "not stored")}},
      {"HANG_CMD, the third",
       {{"HANG_CMD", "0"}, {"HANG_CMD_AFTER", "2"}},
       {Status("ack"), Status("ack"), Status("hang")}},
      {"HANG_CMD and REPLY_0 count the same status queries",
       {{"HANG_CMD", "0"}, {"HANG_CMD_AFTER", "2"}, {"REPLY_0", "5"}, {"REPLY_0_TIMES", "1"}},
       {Status("0x00000005"), Status("ack"), Status("hang")}},
      {"HANG_CMD_TIMES is not understood: the first hangs",
       {{"HANG_CMD", "0"}, {"HANG_CMD_TIMES", "2"}},
       {Status("hang")}},
      {"HANG_ID, the second",
       {{"HANG_ID", "0x8007"}, {"HANG_ID_AFTER", "1"}},
       {Toggle(IDM_TOGGLE_MODEM, "stored"), Toggle(IDM_TOGGLE_LOCAL, "stored"),
        Toggle(IDM_TOGGLE_MODEM, "hang")}},
      {"EXIT_CMD, the second",
       {{"EXIT_CMD", "0"}, {"EXIT_CMD_AFTER", "1"}},
       {Status("ack"), Status("exit")}},
      {"EXIT_ID, the third",
       {{"EXIT_ID", "0x800D"}, {"EXIT_ID_AFTER", "2"}},
       {Toggle(IDM_TOGGLE_NETWORK, "stored"), Toggle(IDM_TOGGLE_NETWORK, "stored"),
        Toggle(IDM_TOGGLE_NETWORK, "exit")}},
  };
  // What one send came to, as OccurrenceStep says.
  auto observe = [this](const OccurrenceStep& step, std::vector<std::future<DWORD>>* held) {
    size_t late = Log("late").size();
    size_t toggles = Log("toggle").size();
    std::future<DWORD> reply = SendFromThread(step.message, step.wParam);
    auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
    while (reply.wait_for(milliseconds(20)) != std::future_status::ready) {
      if (!Log("hang").empty() || std::chrono::steady_clock::now() > deadline) {
        held->push_back(std::move(reply));  // answered once the manager has been ended
        return std::string(Log("hang").empty() ? "no answer" : "hang");
      }
    }
    DWORD value = reply.get();
    if (!Log("exit-on-command").empty()) {
      return std::string("exit");
    }
    if (step.message == WM_COMMAND) {
      std::vector<ManagerLogLine> lines = Log("toggle");
      if (lines.size() != toggles + 1) {
        return std::string("no toggle logged");
      }
      return std::string(lines.back().Field("stored") == "yes" ? "stored" : "not stored");
    }
    return (Log("late").size() > late ? "late " : "") +
           (value == MANAGER_ACK ? std::string("ack") : HexText(value));
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(Start(Prefixed(row.variables)), nullptr);
    std::vector<std::future<DWORD>> held;
    for (size_t i = 0; i < row.steps.size(); ++i) {
      EXPECT_EQ(observe(row.steps[i], &held), row.steps[i].seen) << "send " << i + 1;
    }
    manager_.Terminate();
    for (std::future<DWORD>& send : held) {
      EXPECT_EQ(send.wait_for(kExitTimeout), std::future_status::ready);
    }
    ASSERT_TRUE(test_registry::DeleteSettings());
  }
}

// A companion is understood beside its variable understood, with a number; _TIMES is not a
// hang's or an exit's, whose first occurrence is their last. The log's setting lines say which.
TEST_F(ReferenceManager, CompanionsAreUnderstoodBesideTheirVariableOnly) {
  struct Case {
    EnvironmentVariables variables;
    const char* understood;  // one letter for each variable, in the table's order
  };
  const Case cases[] = {
      {{{"REPLY_1", "5"}, {"REPLY_1_TIMES", "1"}, {"REPLY_1_AFTER", "0x2"}}, "yyy"},
      {{{"LATE_0x2A", "5"}, {"late_42_after", "1"}, {"LATE_42_TIMES", "3"}}, "yyy"},
      // The companion comes first in the environment, which is sorted by name.
      {{{"REPLY_10", "5"}, {"REPLY_0xA_TIMES", "1"}}, "yy"},
      {{{"QUIT", "refuse"}, {"QUIT_TIMES", "0"}, {"NO_STORE", "all"}, {"NO_STORE_AFTER", "4"}},
       "yyyy"},
      {{{"HANG_CMD", "5"}, {"HANG_CMD_AFTER", "1"}, {"HANG_CMD_TIMES", "1"}}, "yyn"},
      {{{"HANG_ID", "0x8007"}, {"HANG_ID_AFTER", "1"}, {"HANG_ID_TIMES", "1"}}, "yyn"},
      {{{"EXIT_CMD", "5"}, {"EXIT_CMD_AFTER", "1"}, {"EXIT_CMD_TIMES", "1"}}, "yyn"},
      {{{"EXIT_ID", "0x8007"}, {"EXIT_ID_AFTER", "1"}, {"EXIT_ID_TIMES", "1"}}, "yyn"},
      // Without the variable, or beside one not understood.
      {{{"QUIT_TIMES", "1"}, {"REPLY_3_AFTER", "1"}, {"HANG_CMD_AFTER", "1"}}, "nnn"},
      {{{"QUIT", "maybe"}, {"QUIT_TIMES", "1"}, {"REPLY_1", "0x1FFFFFFFF"}, {"REPLY_1_TIMES", "1"}},
       "nnnn"},
      {{{"REPLY_1", "5"}, {"REPLY_2_TIMES", "1"}, {"REPLY_1_TIMES_TIMES", "1"}}, "ynn"},
      // Bad numbers.
      {{{"QUIT", "refuse"},
        {"QUIT_TIMES", "soon"},
        {"QUIT_AFTER", "-1"},
        {"NO_STORE", "modem"},
        {"NO_STORE_TIMES", "0x1FFFFFFFF"},
        {"NO_STORE_AFTER", ""}},
       "ynnynn"},
      // Variables that take no companions.
      {{{"QUIET", "1"},
        {"QUIET_TIMES", "1"},
        {"CLOSE_DELAY", "5"},
        {"CLOSE_DELAY_AFTER", "1"},
        {"LOG_TIMES", "1"},
        {"TIMES", "1"}},
       "ynynnn"},
  };
  for (const Case& row : cases) {
    std::string expected;
    for (const auto& variable : Prefixed(row.variables)) {
      expected += variable.first + "=" + variable.second + " ";
    }
    SCOPED_TRACE(expected);
    ASSERT_NE(Start(Prefixed(row.variables)), nullptr);
    std::map<std::string, std::string> understood;
    for (const ManagerLogLine& setting : Log("setting")) {
      understood[setting.Field("name")] = setting.Field("understood");
    }
    for (size_t i = 0; i < row.variables.size(); ++i) {
      std::string name = "BLAPI_REFMGR_" + row.variables[i].first;
      EXPECT_EQ(understood[name], row.understood[i] == 'y' ? "yes" : "no") << name;
    }
    manager_.Terminate();
  }
}

// The counts are the process's own: a manager started again counts from its start.
TEST_F(ReferenceManager, EachManagerProcessCountsFromItsStart) {
  const EnvironmentVariables refuseTheFirst = {{"BLAPI_REFMGR_QUIT", "refuse"},
                                               {"BLAPI_REFMGR_QUIT_TIMES", "1"}};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_NE(Start(refuseTheFirst), nullptr);
    EXPECT_EQ(Send(CMD_QUIT), 0u);
    EXPECT_EQ(Send(CMD_QUIT), MANAGER_ACK);
    ExpectExit();
  }
}

// The library starts the manager with its own environment; a variable set in this process is
// what the manager sees.
TEST_F(ReferenceManager, InheritsTheStartersEnvironment) {
  ScopedEnvironmentVariable log("BLAPI_REFMGR_LOG", logPath_);
  ScopedEnvironmentVariable quit("BLAPI_REFMGR_QUIT", "refuse");
  ASSERT_TRUE(manager_.Start({}, " -v"));
  ASSERT_NE(manager_.WaitForWindow(kWindowTimeout), nullptr);
  EXPECT_EQ(Send(CMD_QUIT), 0u);
  EXPECT_EQ(OnlyLine("start").Field("command-line"), " -v");
}

// So a manager outlives no test program, not even one that crashes.
TEST_F(ReferenceManager, StartedManagerBelongsToTheTestProgramsJob) {
  ASSERT_NE(Start(), nullptr);
  BOOL inJob = FALSE;
  ASSERT_TRUE(IsProcessInJob(manager_.Handle(), nullptr, &inJob));
  EXPECT_TRUE(inJob);
}

TEST_F(ReferenceManager, CleanupEndsEveryManagerProcess) {
  ReferenceManagerProcess second;
  ReferenceManagerProcess windowless;
  ASSERT_NE(Start({{kSeveral, "1"}}), nullptr);
  ASSERT_TRUE(second.Start({{kSeveral, "1"}, {"BLAPI_REFMGR_QUIT", "refuse"}}));
  ASSERT_NE(second.WaitForWindow(kWindowTimeout), nullptr);
  ASSERT_TRUE(windowless.Start({{kSeveral, "1"}, {"BLAPI_REFMGR_WINDOW_DELAY", "never"}}));
  EXPECT_EQ(ManagerWindowProcesses().size(), 2u);

  EXPECT_EQ(EndManagerProcesses(), 3);
  EXPECT_TRUE(manager_.WaitForExit(milliseconds(0)));
  EXPECT_TRUE(second.WaitForExit(milliseconds(0)));
  EXPECT_TRUE(windowless.WaitForExit(milliseconds(0)));
  EXPECT_TRUE(ManagerWindowProcesses().empty());
  EXPECT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
}

// Starts `count` copies one right after the other, each with the log on and `environment`.
std::vector<std::unique_ptr<ReferenceManagerProcess>> StartCopies(
    int count, const EnvironmentVariables& environment) {
  std::vector<std::unique_ptr<ReferenceManagerProcess>> copies;
  for (int i = 0; i < count; ++i) {
    copies.push_back(std::make_unique<ReferenceManagerProcess>());
    EXPECT_TRUE(copies.back()->Start(environment)) << copies.back()->LastError();
  }
  return copies;
}

// How many of the copies are still running once the others have had time to end.
size_t RunningAfterTheOthersEnd(const std::vector<std::unique_ptr<ReferenceManagerProcess>>& copies,
                                size_t expected) {
  auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
  size_t running = copies.size();
  while (std::chrono::steady_clock::now() < deadline) {
    running = 0;
    for (const auto& copy : copies) {
      running += copy->IsRunning() ? 1 : 0;
    }
    if (running <= expected) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  std::this_thread::sleep_for(kQuietPeriod);  // and none ends later that should have stayed
  running = 0;
  for (const auto& copy : copies) {
    running += copy->IsRunning() ? 1 : 0;
  }
  return running;
}

// A desktop manager runs once: of several copies started at once, one stays and shows its window;
// each other one finds the first one's mark, logs it and ends at once with exit code 0, before
// making a window. A copy that has no window yet counts as running too.
TEST_F(ReferenceManager, SeveralStartsAtOnceLeaveOneManager) {
  for (const char* delay : {"0", "never"}) {
    SCOPED_TRACE(std::string("window delay ") + delay);
    auto copies =
        StartCopies(6, {{"BLAPI_REFMGR_LOG", logPath_}, {"BLAPI_REFMGR_WINDOW_DELAY", delay}});
    ASSERT_EQ(RunningAfterTheOthersEnd(copies, 1), 1u);
    std::vector<ManagerLogLine> log = ReadManagerLog(logPath_);
    EXPECT_EQ(LogLinesOf(log, "start").size(), 6u);
    EXPECT_EQ(LogLinesOf(log, "already-running").size(), 5u);
    for (const auto& copy : copies) {
      if (!copy->IsRunning()) {
        EXPECT_EQ(copy->ExitCode(), 0u);
        EXPECT_EQ(LogLinesOf(log, "already-running", copy->Id()).size(), 1u);
        EXPECT_TRUE(LogLinesOf(log, "window-created", copy->Id()).empty());
      } else if (std::string(delay) == "0") {
        EXPECT_NE(copy->WaitForWindow(kWindowTimeout), nullptr);
        EXPECT_EQ(ManagerWindowProcesses(), std::vector<DWORD>{copy->Id()});
      }
    }
    EndManagerProcesses();
    DeleteFileA(logPath_.c_str());
  }
}

// The mark goes with the window: once a quit has closed it, a copy started next runs, as the one
// a restart starts must, while a copy started before that ends.
TEST_F(ReferenceManager, ACopyStartedAfterTheWindowHasClosedRuns) {
  ASSERT_NE(Start({{"BLAPI_REFMGR_CLOSE_DELAY", "300"}}), nullptr);
  EXPECT_EQ(Send(CMD_QUIT), MANAGER_ACK);
  ReferenceManagerProcess early;
  ASSERT_TRUE(early.Start());
  EXPECT_TRUE(early.WaitForExit(kExitTimeout)) << "the closing manager still counts";
  ExpectExit();
  ReferenceManagerProcess next;
  ASSERT_TRUE(next.Start());
  EXPECT_NE(next.WaitForWindow(kWindowTimeout), nullptr);
}

// With the switch, every copy runs with a window of its own; a copy without it still ends beside
// them, since they hold the mark as well.
TEST_F(ReferenceManager, SeveralRunWithTheSwitch) {
  auto copies = StartCopies(4, {{"BLAPI_REFMGR_LOG", logPath_}, {kSeveral, "1"}});
  for (const auto& copy : copies) {
    EXPECT_NE(copy->WaitForWindow(kWindowTimeout), nullptr) << copy->Id();
  }
  EXPECT_EQ(ManagerWindowProcesses().size(), 4u);
  EXPECT_TRUE(LogLinesOf(ReadManagerLog(logPath_), "already-running").empty());
  for (const ManagerLogLine& setting : LogLinesOf(ReadManagerLog(logPath_), "setting")) {
    EXPECT_EQ(setting.Field("understood"), "yes") << setting.Field("name");
  }

  ReferenceManagerProcess alone;
  ASSERT_TRUE(alone.Start({{"BLAPI_REFMGR_LOG", logPath_}, {kSeveral, "0"}}));
  EXPECT_TRUE(alone.WaitForExit(kExitTimeout));
  EXPECT_EQ(LogLinesOf(ReadManagerLog(logPath_), "already-running", alone.Id()).size(), 1u);
  EXPECT_EQ(ManagerWindowProcesses().size(), 4u);
}

// Several copies writing one log at once: every line arrives whole, once. Each sender's argument
// names it and its message, so a line cut or merged with another shows as a missing or an
// unreadable line.
TEST_F(ReferenceManager, LinesOfSeveralWritersToOneLogStayWhole) {
  const int kWriters = 4;
  const int kMessages = 150;
  auto copies = StartCopies(kWriters, {{"BLAPI_REFMGR_LOG", logPath_}, {kSeveral, "1"}});
  std::vector<HWND> windows;
  for (const auto& copy : copies) {
    windows.push_back(copy->WaitForWindow(kWindowTimeout));
    ASSERT_NE(windows.back(), nullptr);
  }
  std::vector<std::thread> senders;
  for (int writer = 0; writer < kWriters; ++writer) {
    senders.emplace_back([&windows, writer] {
      for (int i = 0; i < kMessages; ++i) {
        SendMessageA(windows[writer], MANAGER_API_MESSAGE, CMD_STATUS, (writer << 16) | i);
      }
    });
  }
  for (std::thread& sender : senders) {
    sender.join();
  }

  std::string text = ReadTextFile(logPath_);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::set<std::pair<DWORD, std::string>> seen;
  size_t lines = 0;
  for (const ManagerLogLine& line : ReadManagerLog(logPath_)) {
    ++lines;
    ASSERT_NE(line.Pid(), 0u) << line.event;
    ASSERT_NE(line.Qpc(), 0u) << line.event;
    if (line.event != "message") {
      continue;
    }
    EXPECT_EQ(line.fields.size(), 5u) << line.Field("lparam");
    EXPECT_EQ(line.Field("reply"), "0x0BEC5ACE") << line.Field("lparam");
    EXPECT_TRUE(seen.insert({line.Pid(), line.Field("lparam")}).second) << line.Field("lparam");
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kMessages));
  EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), lines);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kMessages; i += 37) {
      char lparam[16];
      snprintf(lparam, sizeof lparam, "0x%08X", static_cast<unsigned>((writer << 16) | i));
      EXPECT_EQ(seen.count({copies[writer]->Id(), lparam}), 1u) << lparam;
    }
  }
}

}  // namespace
