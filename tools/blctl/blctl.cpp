// blctl: drives the Brimlet Manager through BLAPI.dll from the command line.
//
//   blctl probe            every query and request of the manager's window, one line each
//   blctl version | status | sync | custom | setup | reset | refresh
//   blctl log VALUE | filelink VALUE
//   blctl comm get         the local, modem and network listener flags
//   blctl comm set local|modem|network on|off
//
// Each line names the call, its result code and, where there is one, the value it delivered.
// The exit status is 0 when every call returned BL_OK, 1 when one did not, 2 for a usage error.
#include <blapi.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* ResultName(DWORD code) {
  switch (code) {
    case BL_OK:
      return "BL_OK";
    case BL_ERR_NOT_RUNNING:
      return "BL_ERR_NOT_RUNNING";
    case BL_ERR_BAD_CONN_TYPE:
      return "BL_ERR_BAD_CONN_TYPE";
    case BL_ERR_NOT_CONFIRMED:
      return "BL_ERR_NOT_CONFIRMED";
    case BL_ERR_SETTING_WRITE:
      return "BL_ERR_SETTING_WRITE";
    case BL_ERR_BAD_APP_ACTION:
      return "BL_ERR_BAD_APP_ACTION";
    case BL_ERR_STOP_FAILED:
      return "BL_ERR_STOP_FAILED";
    case BL_ERR_NO_PATH:
      return "BL_ERR_NO_PATH";
    case BL_ERR_LAUNCH_FAILED:
      return "BL_ERR_LAUNCH_FAILED";
    case BL_ERR_BAD_CONN_STATE:
      return "BL_ERR_BAD_CONN_STATE";
    case BL_ERR_NULL_ARG:
      return "BL_ERR_NULL_ARG";
    default:
      return "manager's own value";
  }
}

bool Report(const char* call, DWORD code) {
  std::printf("%-22s 0x%08lX %s\n", call, static_cast<unsigned long>(code), ResultName(code));
  return code == BL_OK;
}

bool Report(const char* call, DWORD code, const char* what, DWORD value) {
  bool ok = Report(call, code);
  if (ok) {
    std::printf("%-22s %s = 0x%08lX\n", "", what, static_cast<unsigned long>(value));
  }
  return ok;
}

bool Version() {
  DWORD version = 0;
  DWORD code = BlGetApiVersion(&version);  // before the value is read for the report
  return Report("BlGetApiVersion", code, "version", version);
}

bool Sync() {
  DWORD status = 0;
  DWORD code = BlGetSyncStatus(&status);
  return Report("BlGetSyncStatus", code, "sync status", status);
}

bool Status() { return Report("BlCheckApiStatus", BlCheckApiStatus()); }
bool Custom() { return Report("BlDisplayCustomDlg", BlDisplayCustomDlg()); }
bool Setup() { return Report("BlDisplaySetupDlg", BlDisplaySetupDlg()); }
bool Reset() { return Report("BlResetComm", BlResetComm()); }
bool Refresh() { return Report("BlRefreshConduitInfo", BlRefreshConduitInfo()); }
bool Log(DWORD value) { return Report("BlDisplayLog", BlDisplayLog(value)); }
bool FileLink(DWORD value) { return Report("BlDisplayFileLink", BlDisplayFileLink(value)); }

struct Listener {
  const char* name;
  DWORD type;
};

const Listener kListeners[] = {
    {"local", CONN_LOCAL}, {"modem", CONN_MODEM}, {"network", CONN_NETWORK}};

bool CommGet() {
  bool ok = true;
  for (const Listener& listener : kListeners) {
    DWORD flag = 0;
    DWORD code = BlGetCommStatus(listener.type, &flag);
    ok = Report("BlGetCommStatus", code, listener.name, flag) && ok;
  }
  return ok;
}

bool CommSet(DWORD type, DWORD state) {
  return Report("BlSetCommStatus", BlSetCommStatus(type, state));
}

// "comm set NAME on|off": the listener's type and the wanted state.
bool ParseCommSet(const char* name, const char* state, DWORD* type, DWORD* wanted) {
  if (std::strcmp(state, "on") == 0) {
    *wanted = 1;
  } else if (std::strcmp(state, "off") == 0) {
    *wanted = 0;
  } else {
    return false;
  }
  for (const Listener& listener : kListeners) {
    if (std::strcmp(name, listener.name) == 0) {
      *type = listener.type;
      return true;
    }
  }
  return false;
}

bool Probe() {
  // Every call runs, whatever the ones before it returned.
  bool ok = Version();
  ok = Status() && ok;
  ok = Sync() && ok;
  ok = Custom() && ok;
  ok = Setup() && ok;
  ok = Log(0) && ok;
  ok = Reset() && ok;
  ok = Refresh() && ok;
  ok = FileLink(0) && ok;
  return ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: blctl probe | version | status | sync | custom | setup | reset | refresh\n"
               "       blctl log VALUE | filelink VALUE\n"
               "       blctl comm get | comm set local|modem|network on|off\n");
  return 2;
}

// A decimal or 0x-prefixed 32-bit value, all of the argument. Read as 64 bits, since unsigned
// long is only 32 bits on Windows and strtoul would clamp a larger value instead of failing.
bool ParseValue(const char* text, DWORD* value) {
  if (!std::isdigit(static_cast<unsigned char>(text[0]))) {
    return false;  // no sign, no white space
  }
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull) {
    return false;
  }
  *value = static_cast<DWORD>(parsed);
  return true;
}

struct Command {
  const char* name;
  bool (*run)();
};

const Command kCommands[] = {
    {"probe", Probe},   {"version", Version}, {"status", Status}, {"sync", Sync},
    {"custom", Custom}, {"setup", Setup},     {"reset", Reset},   {"refresh", Refresh},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    for (const Command& command : kCommands) {
      if (std::strcmp(argv[1], command.name) == 0) {
        return command.run() ? 0 : 1;
      }
    }
  }
  if (argc >= 2 && std::strcmp(argv[1], "comm") == 0) {
    if (argc == 3 && std::strcmp(argv[2], "get") == 0) {
      return CommGet() ? 0 : 1;
    }
    DWORD type = 0;
    DWORD state = 0;
    if (argc == 5 && std::strcmp(argv[2], "set") == 0 &&
        ParseCommSet(argv[3], argv[4], &type, &state)) {
      return CommSet(type, state) ? 0 : 1;
    }
    return Usage();
  }
  DWORD value = 0;
  if (argc == 3 && ParseValue(argv[2], &value)) {
    if (std::strcmp(argv[1], "log") == 0) {
      return Log(value) ? 0 : 1;
    }
    if (std::strcmp(argv[1], "filelink") == 0) {
      return FileLink(value) ? 0 : 1;
    }
  }
  return Usage();
}
