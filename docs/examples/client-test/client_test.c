/* client_test.c: a client of BLAPI as a test runs it. Starts the manager unless it runs already,
 * switches the network listener on, reads it back and stops the manager, printing a line per
 * step with what BLAPI answered. The exit status is the number of the step that failed, 0 when
 * none did. run-cases.exe runs it through cases.ini, one case per way the manager behaves. */
#include <blapi.h>

#include <stdio.h>

/* Prints the step and BLAPI's answer; 0 when it is BL_OK, else the step's number. */
static int Step(int number, const char* what, DWORD result) {
  printf("%d %s: %s\n", number, what, BlResultName(result));
  return result == BL_OK ? 0 : number;
}

int main(void) {
  DWORD state = 0;
  int failed = 0;
  if (BlCheckApiStatus() == BL_OK) {
    printf("1 start the manager: already running\n");
  } else {
    failed = Step(1, "start the manager", BlSetAppStatus(APP_START, 0));
  }
  if (failed == 0) {
    failed = Step(2, "switch the network listener on", BlSetCommStatus(CONN_NETWORK, 1));
  }
  if (failed == 0) {
    failed = Step(3, "read it back", BlGetCommStatus(CONN_NETWORK, &state));
    if (failed == 0 && state != 1) {
      printf("3 ... as %lu, not 1\n", (unsigned long)state);
      failed = 3;
    }
  }
  if (failed == 0) {
    failed = Step(4, "stop the manager", BlSetAppStatus(APP_STOP, 0));
  }
  return failed;
}
