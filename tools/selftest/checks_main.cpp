// blapi-selftest-checks.exe: the self-test's checking client. The case runner runs it once per
// case of selftest.ini, with the case's check as its last argument:
//
//   blapi-selftest-checks.exe --dll PATH [--blctl PATH] CHECK
//
// It loads the BLAPI.dll at PATH by its full path (the DLL search restricted first), calls its
// exports as blapi.h describes them and prints one line per expectation: "ok: ..." or
// "failed: <call>: expected ..., got ...". It exits with 0 when every expectation held, 1 when one
// did not, 2 when it could not run (an unknown check, a DLL that does not load). What the manager
// received and what the settings hold afterwards, the case file checks through the case runner.
#include <blapi.h>
#include <code_page_text.h>
#include <command_line.h>
#include <dll_search.h>
#include <output_pipe.h>
#include <owned_handle.h>
#include <started_process.h>
#include <system_error_text.h>
#include <untrusted_text.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using GetApiVersionFn = DWORD(WINAPI*)(DWORD*);
using NoArgumentFn = DWORD(WINAPI*)(void);
using ValueFn = DWORD(WINAPI*)(DWORD);
using PointerFn = DWORD(WINAPI*)(DWORD*);
using TwoValuesFn = DWORD(WINAPI*)(DWORD, DWORD);
using ValueAndPointerFn = DWORD(WINAPI*)(DWORD, DWORD*);

// The twelve exports with their ordinals, as blapi.h gives them.
struct ExportName {
  const char* name;
  WORD ordinal;
};
const ExportName kExports[] = {
    {"BlGetApiVersion", 2},        {"BlGetSyncStatus", 100},   {"BlCheckApiStatus", 101},
    {"BlDisplayCustomDlg", 102},   {"BlDisplaySetupDlg", 103}, {"BlDisplayLog", 104},
    {"BlResetComm", 105},          {"BlSetCommStatus", 106},   {"BlGetCommStatus", 107},
    {"BlRefreshConduitInfo", 108}, {"BlSetAppStatus", 109},    {"BlDisplayFileLink", 1110},
};

HMODULE g_dll = nullptr;
std::wstring g_blctl;
int g_failures = 0;

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// A result code by its name where it has one, else in hexadecimal.
std::string Result(DWORD code) {
  std::string name = BlResultName(code);
  return name.compare(0, 3, "BL_") == 0 ? name : Hex(code);
}

void Expect(bool held, const std::string& call, const std::string& expected,
            const std::string& got) {
  if (held) {
    std::printf("ok: %s: %s\n", call.c_str(), expected.c_str());
  } else {
    std::printf("failed: %s: expected %s, got %s\n", call.c_str(), expected.c_str(), got.c_str());
    ++g_failures;
  }
  std::fflush(stdout);
}

void ExpectResult(const std::string& call, DWORD got, DWORD expected) {
  Expect(got == expected, call, Result(expected), Result(got));
}

void ExpectValue(const std::string& call, const std::string& what, DWORD got, DWORD expected) {
  Expect(got == expected, call, what + " " + Hex(expected), what + " " + Hex(got));
}

// The export by name, or null with a failed line when the DLL lacks it.
FARPROC Export(const char* name) {
  FARPROC found = GetProcAddress(g_dll, name);
  if (found == nullptr) {
    Expect(false, name, "an export of that name", "none");
  }
  return found;
}

template <typename Function>
Function Fn(const char* name) {
  // FARPROC to the export's own type: both are plain function pointers of the same size.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(Export(name)));
}

// A value set as the thread's last error before each call, so that a last error that the call
// promises is seen to come from it.
const DWORD kStaleError = 0xABCD;

// Calls `call` with the last error set to kStaleError and returns its result and last error.
template <typename Call>
DWORD CallKeepingError(Call call, DWORD* error) {
  SetLastError(kStaleError);
  DWORD result = call();
  *error = GetLastError();
  return result;
}

template <typename Call>
void ExpectFailure(const std::string& text, Call call, DWORD expected, DWORD expectedError) {
  DWORD error = 0;
  DWORD result = CallKeepingError(call, &error);
  ExpectResult(text, result, expected);
  if (result == expected) {
    Expect(error == expectedError, text, "last error " + std::to_string(expectedError),
           "last error " + std::to_string(error));
  }
}

double Seconds() {
  LARGE_INTEGER now;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool ManagerWindowShown() { return FindWindowA(MANAGER_WINDOW_CLASS, nullptr) != nullptr; }

void ExpectWindow(const std::string& after, bool shown) {
  bool now = ManagerWindowShown();
  Expect(now == shown, after, shown ? "the manager's window" : "no manager window",
         now ? "a manager window" : "none");
}

// ---- the manager's log (the case runner gives its path in BLAPI_CASE_LOG) ----

struct LogLine {
  std::string event;
  std::string text;  // the whole line
};

std::vector<LogLine> ManagerLog() {
  std::vector<LogLine> lines;
  const wchar_t* path = _wgetenv(L"BLAPI_CASE_LOG");
  if (path == nullptr) {
    return lines;
  }
  FILE* file = _wfopen(path, L"rb");
  if (file == nullptr) {
    return lines;
  }
  std::string all;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    all.append(buffer, got);
  }
  std::fclose(file);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) {
      end = all.size();
    }
    std::string text = all.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    LogLine line;
    line.event = text.substr(0, text.find(' '));
    line.text = text;
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The bracketed last field `name=[...]` of a line, up to the line's last ']'.
std::string BracketedField(const std::string& text, const std::string& name) {
  size_t at = text.find(" " + name + "=[");
  size_t close = text.rfind(']');
  if (at == std::string::npos || close == std::string::npos) {
    return "(none)";
  }
  size_t from = at + name.size() + 3;
  return close >= from ? text.substr(from, close - from) : "(none)";
}

// What the last manager started saw: its command line and the switches it found.
struct SeenStart {
  std::string commandLine = "(no start line)";
  std::string switches = "(no switches line)";
  size_t starts = 0;
};

SeenStart LastStart() {
  SeenStart seen;
  for (const LogLine& line : ManagerLog()) {
    if (line.event == "start") {
      ++seen.starts;
      seen.commandLine = BracketedField(line.text, "command-line");
    } else if (line.event == "switches") {
      seen.switches = BracketedField(line.text, "list");
    }
  }
  return seen;
}

// ---- the checks, one per case of selftest.ini ----

void CheckExportsByName() {
  for (const ExportName& e : kExports) {
    FARPROC found = GetProcAddress(g_dll, e.name);
    Expect(found != nullptr, std::string("GetProcAddress(\"") + e.name + "\")", "the export",
           "none");
  }
}

void CheckExportsByOrdinal() {
  for (const ExportName& e : kExports) {
    FARPROC byOrdinal = GetProcAddress(g_dll, MAKEINTRESOURCEA(e.ordinal));
    FARPROC byName = GetProcAddress(g_dll, e.name);
    std::string call = std::string(e.name) + " at ordinal " + std::to_string(e.ordinal);
    Expect(byOrdinal != nullptr && byOrdinal == byName, call,
           "the export of that name at that ordinal",
           byOrdinal == nullptr ? "no export at the ordinal" : "another function");
  }
}

void CheckInterfaceVersion() {
  auto getVersion = Fn<GetApiVersionFn>("BlGetApiVersion");
  if (getVersion == nullptr) {
    return;
  }
  DWORD version = 0xDEADBEEF;
  DWORD result = getVersion(&version);
  ExpectResult("BlGetApiVersion(&version)", result, BL_OK);
  ExpectValue("BlGetApiVersion(&version)", "version", version, BL_API_VERSION);
}

// Every function that sends, with no manager: BL_ERR_NOT_RUNNING, storing nothing.
void CheckNoManager() {
  ExpectWindow("before the calls", false);
  if (auto sync = Fn<PointerFn>("BlGetSyncStatus")) {
    DWORD status = 0x5A5A5A5A;
    ExpectResult("BlGetSyncStatus(&status)", sync(&status), BL_ERR_NOT_RUNNING);
    ExpectValue("BlGetSyncStatus(&status)", "status left", status, 0x5A5A5A5A);
  }
  const char* noArguments[] = {"BlCheckApiStatus", "BlDisplayCustomDlg", "BlDisplaySetupDlg",
                               "BlResetComm", "BlRefreshConduitInfo"};
  for (const char* name : noArguments) {
    if (auto call = Fn<NoArgumentFn>(name)) {
      ExpectResult(std::string(name) + "()", call(), BL_ERR_NOT_RUNNING);
    }
  }
  const char* withValue[] = {"BlDisplayLog", "BlDisplayFileLink"};
  for (const char* name : withValue) {
    if (auto call = Fn<ValueFn>(name)) {
      ExpectResult(std::string(name) + "(5)", call(5), BL_ERR_NOT_RUNNING);
    }
  }
  if (auto app = Fn<TwoValuesFn>("BlSetAppStatus")) {
    double start = Seconds();
    ExpectResult("BlSetAppStatus(APP_STOP, 0)", app(APP_STOP, 0), BL_OK);
    double took = Seconds() - start;
    Expect(took < 1.0, "BlSetAppStatus(APP_STOP, 0) with no manager", "at once (under 1 s)",
           std::to_string(took) + " s");
  }
  ExpectWindow("after the calls", false);
}

// The null pointers: BL_ERR_NULL_ARG with ERROR_INVALID_PARAMETER, nothing sent (the case file
// checks the log of the manager that runs meanwhile).
void CheckNullPointers() {
  if (auto getVersion = Fn<GetApiVersionFn>("BlGetApiVersion")) {
    ExpectFailure(
        "BlGetApiVersion(NULL)", [&] { return getVersion(nullptr); }, BL_ERR_NULL_ARG,
        ERROR_INVALID_PARAMETER);
  }
  if (auto sync = Fn<PointerFn>("BlGetSyncStatus")) {
    ExpectFailure(
        "BlGetSyncStatus(NULL)", [&] { return sync(nullptr); }, BL_ERR_NULL_ARG,
        ERROR_INVALID_PARAMETER);
  }
  if (auto get = Fn<ValueAndPointerFn>("BlGetCommStatus")) {
    for (DWORD type = CONN_LOCAL; type <= CONN_NETWORK; ++type) {
      ExpectFailure(
          "BlGetCommStatus(" + std::to_string(type) + ", NULL)", [&] { return get(type, nullptr); },
          BL_ERR_NULL_ARG, ERROR_INVALID_PARAMETER);
    }
  }
}

// The argument checks and their order: a bad listener state before a bad type, a bad type before
// a null pointer; each with ERROR_INVALID_PARAMETER, storing, sending and writing nothing.
void CheckArgumentOrder() {
  if (auto get = Fn<ValueAndPointerFn>("BlGetCommStatus")) {
    ExpectFailure(
        "BlGetCommStatus(3, NULL)", [&] { return get(3, nullptr); }, BL_ERR_BAD_CONN_TYPE,
        ERROR_INVALID_PARAMETER);
    for (DWORD type : {3u, 0x80000000u, 0xFFFFFFFFu}) {
      DWORD state = 0x5A5A5A5A;
      std::string call = "BlGetCommStatus(" + Hex(type) + ", &state)";
      ExpectFailure(
          call, [&] { return get(type, &state); }, BL_ERR_BAD_CONN_TYPE, ERROR_INVALID_PARAMETER);
      ExpectValue(call, "state left", state, 0x5A5A5A5A);
    }
  }
  if (auto set = Fn<TwoValuesFn>("BlSetCommStatus")) {
    struct Row {
      DWORD type, state, result;
    };
    const Row rows[] = {
        {3, 2, BL_ERR_BAD_CONN_STATE},
        {CONN_LOCAL, 2, BL_ERR_BAD_CONN_STATE},
        {CONN_NETWORK, 0xFFFFFFFF, BL_ERR_BAD_CONN_STATE},
        {0xFFFFFFFF, 0x80000001, BL_ERR_BAD_CONN_STATE},
        {3, 0, BL_ERR_BAD_CONN_TYPE},
        {3, 1, BL_ERR_BAD_CONN_TYPE},
        {0xFFFFFFFF, 1, BL_ERR_BAD_CONN_TYPE},
    };
    for (const Row& row : rows) {
      ExpectFailure(
          "BlSetCommStatus(" + Hex(row.type) + ", " + Hex(row.state) + ")",
          [&] { return set(row.type, row.state); }, row.result, ERROR_INVALID_PARAMETER);
    }
  }
  if (auto app = Fn<TwoValuesFn>("BlSetAppStatus")) {
    for (DWORD action : {3u, 0xFFFFFFFFu}) {
      ExpectFailure(
          "BlSetAppStatus(" + Hex(action) + ", LAUNCH_FLAG_D)",
          [&] { return app(action, LAUNCH_FLAG_D); }, BL_ERR_BAD_APP_ACTION,
          ERROR_INVALID_PARAMETER);
    }
  }
}

void CheckStatus(DWORD expected) {
  if (auto status = Fn<NoArgumentFn>("BlCheckApiStatus")) {
    ExpectResult("BlCheckApiStatus()", status(), expected);
  }
}

void CheckStatusAcknowledged() { CheckStatus(BL_OK); }

// The manager answers the status 1.5 s late (selftest.ini): the send waits without a time limit.
void CheckStatusLate() {
  if (auto status = Fn<NoArgumentFn>("BlCheckApiStatus")) {
    double start = Seconds();
    ExpectResult("BlCheckApiStatus()", status(), BL_OK);
    double took = Seconds() - start;
    Expect(took >= 1.4, "BlCheckApiStatus() with a late answer", "a wait for it (1.5 s)",
           std::to_string(took) + " s");
  }
}
void CheckStatusNotAcknowledged() { CheckStatus(BL_ERR_NOT_CONFIRMED); }

// The manager replies 0x80000000 to the first sync query and 0 to the second (selftest.ini).
void CheckSyncStatus() {
  auto sync = Fn<PointerFn>("BlGetSyncStatus");
  if (sync == nullptr) {
    return;
  }
  const DWORD expected[] = {1, 0};
  for (DWORD want : expected) {
    DWORD status = 0x5A5A5A5A;
    ExpectResult("BlGetSyncStatus(&status)", sync(&status), BL_OK);
    ExpectValue("BlGetSyncStatus(&status)", "status", status, want);
  }
}

// The dialogs and the reset, whose replies (result codes' look-alikes, selftest.ini) are ignored.
void CheckDialogs() {
  const char* names[] = {"BlDisplayCustomDlg", "BlDisplaySetupDlg", "BlResetComm"};
  for (const char* name : names) {
    if (auto call = Fn<NoArgumentFn>(name)) {
      ExpectResult(std::string(name) + "()", call(), BL_OK);
    }
  }
}

// The values passed on as the message's second parameter (the case file checks the log).
void CheckValuesPassedOn() {
  if (auto log = Fn<ValueFn>("BlDisplayLog")) {
    ExpectResult("BlDisplayLog(0x89ABCDEF)", log(0x89ABCDEF), BL_OK);
  }
  if (auto link = Fn<ValueFn>("BlDisplayFileLink")) {
    ExpectResult("BlDisplayFileLink(0x01234567)", link(0x01234567), BL_OK);
  }
}

// The manager replies 0x90000001, then 0 (selftest.ini): each handed back whole.
void CheckRefreshReply() {
  auto refresh = Fn<NoArgumentFn>("BlRefreshConduitInfo");
  if (refresh == nullptr) {
    return;
  }
  ExpectValue("BlRefreshConduitInfo()", "the manager's reply", refresh(), 0x90000001);
  ExpectValue("BlRefreshConduitInfo()", "the manager's reply", refresh(), BL_OK);
}

struct Listeners {
  TwoValuesFn set = Fn<TwoValuesFn>("BlSetCommStatus");
  ValueAndPointerFn get = Fn<ValueAndPointerFn>("BlGetCommStatus");
  bool Found() const { return set != nullptr && get != nullptr; }

  void ExpectSet(DWORD type, DWORD state, DWORD result) const {
    ExpectResult("BlSetCommStatus(" + std::to_string(type) + ", " + std::to_string(state) + ")",
                 set(type, state), result);
  }
  void ExpectState(DWORD type, DWORD want) const {
    DWORD state = 0x5A5A5A5A;
    std::string call = "BlGetCommStatus(" + std::to_string(type) + ", &state)";
    ExpectResult(call, get(type, &state), BL_OK);
    ExpectValue(call, "state", state, want);
  }
};

// Online: each listener switched over by the manager and read back.
void CheckOnlineToggle() {
  Listeners l;
  if (!l.Found()) {
    return;
  }
  l.ExpectState(CONN_LOCAL, 1);
  l.ExpectSet(CONN_LOCAL, 0, BL_OK);
  l.ExpectState(CONN_LOCAL, 0);
  l.ExpectSet(CONN_MODEM, 1, BL_OK);
  l.ExpectState(CONN_MODEM, 1);
  l.ExpectSet(CONN_NETWORK, 1, BL_OK);
  l.ExpectState(CONN_NETWORK, 1);
}

// Online, each listener already as wanted (Network stored 1, the others at their defaults):
// BL_OK at once, nothing sent, nothing written.
void CheckOnlineAlready() {
  Listeners l;
  if (!l.Found()) {
    return;
  }
  l.ExpectSet(CONN_NETWORK, 1, BL_OK);
  l.ExpectSet(CONN_LOCAL, 1, BL_OK);
  l.ExpectSet(CONN_MODEM, 0, BL_OK);
}

// Online, a manager that switches Network but does not store it: not confirmed, and the library
// writes nothing itself.
void CheckOnlineNotStored() {
  Listeners l;
  if (!l.Found()) {
    return;
  }
  l.ExpectSet(CONN_NETWORK, 1, BL_ERR_NOT_CONFIRMED);
  l.ExpectState(CONN_NETWORK, 0);
}

// Offline: the flags written as REG_DWORD (the case file checks type and bytes), Modem's 7 too.
void CheckOfflineWrite() {
  Listeners l;
  if (!l.Found()) {
    return;
  }
  l.ExpectState(CONN_MODEM, 7);
  l.ExpectSet(CONN_NETWORK, 1, BL_OK);
  l.ExpectState(CONN_NETWORK, 1);
  l.ExpectSet(CONN_LOCAL, 0, BL_OK);
  l.ExpectState(CONN_LOCAL, 0);
  l.ExpectSet(CONN_MODEM, 0, BL_OK);
  l.ExpectState(CONN_MODEM, 0);
}

// Offline, a flag stored as text: read as its number, never overwritten, ERROR_UNSUPPORTED_TYPE.
void CheckOfflineTextFlag() {
  Listeners l;
  if (!l.Found()) {
    return;
  }
  l.ExpectState(CONN_NETWORK, 0);
  ExpectFailure(
      "BlSetCommStatus(2, 1)", [&] { return l.set(CONN_NETWORK, 1); }, BL_ERR_SETTING_WRITE,
      ERROR_UNSUPPORTED_TYPE);
  l.ExpectState(CONN_NETWORK, 0);
  l.ExpectSet(CONN_LOCAL, 1, BL_OK);  // Local stored as the text "1": already on
}

// Offline, the defaults where nothing can be read, a number not reduced to 0 or 1.
void CheckOfflineDefaults() {
  Listeners l;
  if (!l.Found()) {
    return;
  }
  l.ExpectState(CONN_LOCAL, 1);  // a REG_BINARY: not readable as a flag
  l.ExpectState(CONN_MODEM, 0xFFFFFFFF);
  l.ExpectState(CONN_NETWORK, 0);  // no value
}

TwoValuesFn App() { return Fn<TwoValuesFn>("BlSetAppStatus"); }

// Runs BlSetAppStatus and returns its result, last error and how long it took.
struct Timed {
  DWORD result = 0;
  DWORD error = 0;
  double seconds = 0;
};

Timed TimedApp(TwoValuesFn app, DWORD action, DWORD flags) {
  Timed t;
  double start = Seconds();
  t.result = CallKeepingError([&] { return app(action, flags); }, &t.error);
  t.seconds = Seconds() - start;
  return t;
}

std::string AppCall(const char* action, DWORD flags) {
  return std::string("BlSetAppStatus(") + action + ", " + Hex(flags) + ")";
}

void ExpectTook(const std::string& call, const Timed& t, double least, double most) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f to %.1f s", least, most);
  Expect(t.seconds >= least && t.seconds <= most, call, std::string("a wait of ") + text,
         std::to_string(t.seconds) + " s");
}

void CheckStop() {
  if (auto app = App()) {
    ExpectWindow("before the stop", true);
    ExpectResult(AppCall("APP_STOP", 0), app(APP_STOP, 0), BL_OK);
    ExpectWindow("after the stop", false);
  }
}

// The manager's window goes 1.5 s after the quit (selftest.ini): the stop waits for it.
void CheckStopWaitsForTheWindow() {
  if (auto app = App()) {
    Timed t = TimedApp(app, APP_STOP, 0);
    ExpectResult(AppCall("APP_STOP", 0), t.result, BL_OK);
    ExpectTook(AppCall("APP_STOP", 0), t, 1.4, 5.0);
    ExpectWindow("after the stop", false);
  }
}

void CheckStopRefused() {
  if (auto app = App()) {
    ExpectFailure(
        AppCall("APP_STOP", 0), [&] { return app(APP_STOP, 0); }, BL_ERR_STOP_FAILED,
        ERROR_REQUEST_REFUSED);
    ExpectWindow("after the refused stop", true);
  }
}

// The manager acknowledges the quit but its window never goes: about 6 s, then ERROR_TIMEOUT.
void CheckWindowStays() {
  if (auto app = App()) {
    Timed t = TimedApp(app, APP_STOP, 0);
    ExpectResult(AppCall("APP_STOP", 0), t.result, BL_ERR_STOP_FAILED);
    Expect(t.error == ERROR_TIMEOUT, AppCall("APP_STOP", 0), "last error 1460",
           "last error " + std::to_string(t.error));
    ExpectTook(AppCall("APP_STOP", 0), t, 5.5, 8.0);
  }
}

// Each launch flag's switch, as the manager's command line shows it; flags 0 and every bit that
// selects nothing give no switch at all.
void CheckStartSwitches() {
  auto app = App();
  if (app == nullptr) {
    return;
  }
  struct Row {
    DWORD flags;
    const char* commandLine;  // null: no switch
  };
  const Row rows[] = {
      {0, nullptr},
      {LAUNCH_FLAG_R, " -r"},
      {LAUNCH_FLAG_D, " -d"},
      {LAUNCH_FLAG_D | LAUNCH_FLAG_R, " -d"},
      {LAUNCH_FLAG_V, " -v"},
      {LAUNCH_FLAG_L1, " -l1"},
      {LAUNCH_FLAG_L2, " -l2"},
      {LAUNCH_FLAG_C, " -c"},
      {0x113, " -d -v -l1"},
      {0x10311, " -r -v -l1 -l2 -c"},
      {0xFFFFFFFF, " -d -v -l1 -l2 -c"},
      {~static_cast<DWORD>(0x10313), nullptr},
  };
  for (const Row& row : rows) {
    std::string call = AppCall("APP_START", row.flags);
    ExpectResult(call, app(APP_START, row.flags), BL_OK);
    ExpectWindow("after " + call, true);
    SeenStart seen = LastStart();
    if (row.commandLine != nullptr) {
      Expect(seen.commandLine == row.commandLine, call,
             std::string("the command line [") + row.commandLine + "]",
             "[" + tool_shared::UntrustedText(seen.commandLine) + "]");
    } else {
      Expect(seen.switches == "none", call, "no switches",
             "switches [" + tool_shared::UntrustedText(seen.switches) + "]");
    }
    ExpectResult(AppCall("APP_STOP", 0), app(APP_STOP, 0), BL_OK);
    ExpectWindow("after the stop", false);
  }
}

// The window comes 1 s after the manager's start (selftest.ini): the start waits for it.
void CheckStartWaitsForTheWindow() {
  if (auto app = App()) {
    Timed t = TimedApp(app, APP_START, 0);
    ExpectResult(AppCall("APP_START", 0), t.result, BL_OK);
    ExpectTook(AppCall("APP_START", 0), t, 0.9, 10.0);
    ExpectWindow("after the start", true);
    ExpectResult(AppCall("APP_STOP", 0), app(APP_STOP, 0), BL_OK);
  }
}

// The manager is started with none of the caller's handles: the write end of an inheritable pipe
// that the caller then closes is held by no one, so the pipe is broken.
void CheckStartPassesNoHandles() {
  auto app = App();
  if (app == nullptr) {
    return;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    Expect(false, "CreatePipe", "a pipe", tool_shared::SystemErrorName(GetLastError()));
    return;
  }
  KernelHandle reader(readEnd);
  KernelHandle writer(writeEnd);
  ExpectResult(AppCall("APP_START", 0), app(APP_START, 0), BL_OK);
  writer.Close();
  DWORD available = 0;
  BOOL held = PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr);
  DWORD error = GetLastError();
  Expect(!held && error == ERROR_BROKEN_PIPE, "an inheritable pipe's write end after the start",
         "held by no one (ERROR_BROKEN_PIPE)",
         held ? "held by the manager" : tool_shared::SystemErrorName(error));
  ExpectResult(AppCall("APP_STOP", 0), app(APP_STOP, 0), BL_OK);
}

void CheckStartWhileRunning() {
  if (auto app = App()) {
    ExpectResult(AppCall("APP_START", LAUNCH_FLAG_D), app(APP_START, LAUNCH_FLAG_D), BL_OK);
    // A second manager wrongly started would log its start within moments, then end: the log
    // is read once it would have.
    Sleep(1500);
    ExpectValue("BlSetAppStatus(APP_START, ...) while the manager runs", "managers started",
                static_cast<DWORD>(LastStart().starts), 1);
  }
}

void CheckRestart() {
  if (auto app = App()) {
    ExpectResult(AppCall("APP_RESTART", LAUNCH_FLAG_V), app(APP_RESTART, LAUNCH_FLAG_V), BL_OK);
    ExpectWindow("after the restart", true);
    SeenStart seen = LastStart();
    Expect(seen.starts == 2 && seen.commandLine == " -v", AppCall("APP_RESTART", LAUNCH_FLAG_V),
           "a second manager started with [ -v]",
           std::to_string(seen.starts) + " started, the last with [" +
               tool_shared::UntrustedText(seen.commandLine) + "]");
    // The new manager's window, found afresh: not the first one's.
    CheckStatus(BL_OK);
  }
}

void CheckRestartStartsWhenStopped() {
  if (auto app = App()) {
    ExpectResult(AppCall("APP_RESTART", 0), app(APP_RESTART, 0), BL_OK);
    ExpectWindow("after the restart", true);
    ExpectResult(AppCall("APP_STOP", 0), app(APP_STOP, 0), BL_OK);
  }
}

void CheckStartFails(DWORD result, DWORD error) {
  if (auto app = App()) {
    ExpectFailure(
        AppCall("APP_START", 0), [&] { return app(APP_START, 0); }, result, error);
    ExpectWindow("after the failed start", false);
  }
}

void CheckPathNotText() { CheckStartFails(BL_ERR_NO_PATH, ERROR_UNSUPPORTED_TYPE); }
void CheckPathTooLong() { CheckStartFails(BL_ERR_NO_PATH, ERROR_MORE_DATA); }
void CheckPathToNothing() { CheckStartFails(BL_ERR_LAUNCH_FAILED, ERROR_FILE_NOT_FOUND); }

// No path stored: read as the empty path, which CreateProcessA refuses with its own error.
void CheckNoPath() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  char commandLine[] = "";
  SetLastError(0);
  BOOL created = CreateProcessA("", commandLine, nullptr, nullptr, FALSE,
                                NORMAL_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, nullptr,
                                &startup, &process);
  DWORD systemError = GetLastError();
  if (created) {  // not expected of any system; ended at once if it happens
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CheckStartFails(BL_ERR_LAUNCH_FAILED, systemError);
}

// The manager never shows a window (selftest.ini): about 120 s, then ERROR_TIMEOUT.
void CheckStartTimeOut() {
  if (auto app = App()) {
    Timed t = TimedApp(app, APP_START, 0);
    ExpectResult(AppCall("APP_START", 0), t.result, BL_ERR_LAUNCH_FAILED);
    Expect(t.error == ERROR_TIMEOUT, AppCall("APP_START", 0), "last error 1460",
           "last error " + std::to_string(t.error));
    ExpectTook(AppCall("APP_START", 0), t, 115.0, 130.0);
  }
}

// ---- blctl beside the DLL of the zip ----

// Runs blctl with `arguments`; its exit status and output (standard output and error together).
bool RunBlctl(const std::wstring& arguments, DWORD* exitCode, std::string* output) {
  tool_shared::OutputPipe pipe;
  if (!pipe.Open()) {
    return false;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = pipe.WriteEnd();
  startup.hStdError = pipe.WriteEnd();
  std::wstring commandLine = L"\"" + g_blctl + L"\" " + arguments;
  tool_shared::StartedProcess process;
  if (!CreateProcessW(g_blctl.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, process.Receive())) {
    return false;
  }
  pipe.ReadAll([output](const char* bytes, DWORD count) { output->append(bytes, count); });
  WaitForSingleObject(process.Process(), INFINITE);
  GetExitCodeProcess(process.Process(), exitCode);
  return true;
}

void CheckBlctl(const wchar_t* arguments, const char* shown, const char* expected) {
  DWORD exitCode = 0;
  std::string output;
  if (!RunBlctl(arguments, &exitCode, &output)) {
    Expect(false, shown, "blctl started", tool_shared::SystemErrorName(GetLastError()));
    return;
  }
  Expect(exitCode == 0, shown, "exit 0",
         "exit " + std::to_string(exitCode) + ", output: " + tool_shared::UntrustedText(output));
  Expect(output.find(expected) != std::string::npos, shown, std::string("\"") + expected + "\"",
         tool_shared::UntrustedText(output));
}

void CheckBlctlStatus() { CheckBlctl(L"status", "blctl status", "the manager answers"); }
void CheckBlctlDoctor() { CheckBlctl(L"doctor", "blctl doctor", "no problems"); }

struct Check {
  const char* name;
  void (*run)();
};

const Check kChecks[] = {
    {"exports-by-name", CheckExportsByName},
    {"exports-by-ordinal", CheckExportsByOrdinal},
    {"interface-version", CheckInterfaceVersion},
    {"no-manager", CheckNoManager},
    {"null-pointers", CheckNullPointers},
    {"argument-order", CheckArgumentOrder},
    {"status-acknowledged", CheckStatusAcknowledged},
    {"status-not-acknowledged", CheckStatusNotAcknowledged},
    {"status-late", CheckStatusLate},
    {"sync-status", CheckSyncStatus},
    {"dialogs", CheckDialogs},
    {"values-passed-on", CheckValuesPassedOn},
    {"refresh-reply", CheckRefreshReply},
    {"online-toggle", CheckOnlineToggle},
    {"online-already", CheckOnlineAlready},
    {"online-not-stored", CheckOnlineNotStored},
    {"offline-write", CheckOfflineWrite},
    {"offline-text-flag", CheckOfflineTextFlag},
    {"offline-defaults", CheckOfflineDefaults},
    {"stop", CheckStop},
    {"stop-waits", CheckStopWaitsForTheWindow},
    {"stop-refused", CheckStopRefused},
    {"window-stays", CheckWindowStays},
    {"start-switches", CheckStartSwitches},
    {"start-waits", CheckStartWaitsForTheWindow},
    {"start-while-running", CheckStartWhileRunning},
    {"start-passes-no-handles", CheckStartPassesNoHandles},
    {"restart", CheckRestart},
    {"restart-when-stopped", CheckRestartStartsWhenStopped},
    {"path-not-text", CheckPathNotText},
    {"path-too-long", CheckPathTooLong},
    {"no-path", CheckNoPath},
    {"path-to-nothing", CheckPathToNothing},
    {"start-time-out", CheckStartTimeOut},
    {"blctl-status", CheckBlctlStatus},
    {"blctl-doctor", CheckBlctlDoctor},
};

int Usage() {
  std::fprintf(stderr, "usage: blapi-selftest-checks --dll PATH [--blctl PATH] CHECK\n");
  return 2;
}

}  // namespace

int main() {
  tool_shared::RestrictDllSearch();
  std::vector<std::wstring> args = tool_shared::CommandLineWords();
  std::wstring dll;
  std::string check;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == L"--dll" && i + 1 < args.size()) {
      dll = args[++i];
    } else if (args[i] == L"--blctl" && i + 1 < args.size()) {
      g_blctl = args[++i];
    } else if (check.empty()) {
      check = tool_shared::CodePageFromWide(CP_UTF8, args[i]);
    } else {
      return Usage();
    }
  }
  if (dll.empty() || check.empty()) {
    return Usage();
  }
  const Check* found = nullptr;
  for (const Check& c : kChecks) {
    if (check == c.name) {
      found = &c;
    }
  }
  if (found == nullptr) {
    std::fprintf(stderr, "blapi-selftest-checks: no check %s\n",
                 tool_shared::UntrustedText(check).c_str());
    return 2;
  }
  g_dll = LoadLibraryExW(dll.c_str(), nullptr, 0);
  if (g_dll == nullptr) {
    DWORD error = GetLastError();
    std::printf("failed: loading %s: expected the DLL, got %s\n",
                tool_shared::UntrustedText(tool_shared::CodePageFromWide(CP_ACP, dll)).c_str(),
                tool_shared::SystemErrorName(error).c_str());
    return 2;
  }
  found->run();
  return g_failures == 0 ? 0 : 1;
}
