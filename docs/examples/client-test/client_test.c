/* client_test.c: a client's test against the reference manager. BrimletPath must point at
 * reference-manager.exe (run.sh stores it). Each check prints a line; the exit status is the
 * number of checks that failed. Usage: client_test.exe LOG_FILE */
#include <blapi.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void Check(const char* what, int ok, const char* seen) {
  printf("%-40s %-22s %s\n", what, seen, ok ? "ok" : "FAILED");
  failures += ok ? 0 : 1;
}

static void CheckResult(const char* what, DWORD result, DWORD expected) {
  Check(what, result == expected, BlResultName(result));
}

/* Whether the manager's log holds a line of `event` with `field` in it. */
static int LogHas(const char* path, const char* event, const char* field) {
  char line[1024];
  int found = 0;
  size_t length = strlen(event);
  FILE* log = fopen(path, "r");
  if (log == NULL) {
    return 0;
  }
  while (!found && fgets(line, sizeof line, log) != NULL) {
    found = strncmp(line, event, length) == 0 && line[length] == ' ' && strstr(line, field) != NULL;
  }
  fclose(log);
  return found;
}

int main(int argc, char** argv) {
  DWORD state = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: client_test LOG_FILE\n");
    return 100;
  }
  /* The manager that BLAPI starts inherits this process's environment. */
  SetEnvironmentVariableA("BLAPI_REFMGR_LOG", argv[1]);
  SetEnvironmentVariableA("BLAPI_REFMGR_QUIET", "1");

  /* The ordinary life of a client. */
  CheckResult("start the manager with -v", BlSetAppStatus(APP_START, LAUNCH_FLAG_V), BL_OK);
  CheckResult("ask whether it is ready", BlCheckApiStatus(), BL_OK);
  CheckResult("switch the modem listener on", BlSetCommStatus(CONN_MODEM, 1), BL_OK);
  CheckResult("read it back", BlGetCommStatus(CONN_MODEM, &state), BL_OK);
  Check("  ... as on", state == 1, state == 1 ? "1" : "not 1");
  CheckResult("stop the manager", BlSetAppStatus(APP_STOP, 0), BL_OK);
  CheckResult("ask again", BlCheckApiStatus(), BL_ERR_NOT_RUNNING);
  Check("its log shows the switch it was given", LogHas(argv[1], "start", "command-line=[ -v]"),
        "start ... [ -v]");

  /* A manager that refuses to quit, and one that does not store a toggle. */
  SetEnvironmentVariableA("BLAPI_REFMGR_QUIT", "refuse");
  SetEnvironmentVariableA("BLAPI_REFMGR_NO_STORE", "network");
  CheckResult("start a refusing manager", BlSetAppStatus(APP_START, 0), BL_OK);
  CheckResult("a toggle it does not store", BlSetCommStatus(CONN_NETWORK, 1), BL_ERR_NOT_CONFIRMED);
  CheckResult("a stop it refuses", BlSetAppStatus(APP_STOP, 0), BL_ERR_STOP_FAILED);
  /* WM_CLOSE closes the reference manager whatever it was told. */
  PostMessageA(FindWindowA(MANAGER_WINDOW_CLASS, NULL), WM_CLOSE, 0, 0);
  while (FindWindowA(MANAGER_WINDOW_CLASS, NULL) != NULL) {
    Sleep(50);
  }
  CheckResult("closed", BlCheckApiStatus(), BL_ERR_NOT_RUNNING);

  printf("%d check(s) failed\n", failures);
  return failures;
}
