/* The public header as a C client meets it: this program is compiled as C89 with
 * -pedantic-errors (tests/library/CMakeLists.txt), includes the header, links against the library
 * (the import library on Windows) and calls it. Exits 0 when every check holds. */
#include "blapi.h"

#include <stdio.h>
#include <string.h>

#define CHECK(condition)                                 \
  do {                                                   \
    if (!(condition)) {                                  \
      fprintf(stderr, "check failed: %s\n", #condition); \
      return 1;                                          \
    }                                                    \
  } while (0)

struct NamedCode {
  DWORD code;
  const char* name;
};

static const struct NamedCode kCodes[] = {
    {BL_OK, "BL_OK"},
    {BL_ERR_NOT_RUNNING, "BL_ERR_NOT_RUNNING"},
    {BL_ERR_BAD_CONN_TYPE, "BL_ERR_BAD_CONN_TYPE"},
    {BL_ERR_NOT_CONFIRMED, "BL_ERR_NOT_CONFIRMED"},
    {BL_ERR_SETTING_WRITE, "BL_ERR_SETTING_WRITE"},
    {BL_ERR_BAD_APP_ACTION, "BL_ERR_BAD_APP_ACTION"},
    {BL_ERR_STOP_FAILED, "BL_ERR_STOP_FAILED"},
    {BL_ERR_NO_PATH, "BL_ERR_NO_PATH"},
    {BL_ERR_LAUNCH_FAILED, "BL_ERR_LAUNCH_FAILED"},
    {BL_ERR_BAD_CONN_STATE, "BL_ERR_BAD_CONN_STATE"},
    {BL_ERR_NULL_ARG, "BL_ERR_NULL_ARG"},
};

/* Values next to the codes and far from them, which must all get the one fixed text. */
static const DWORD kNotCodes[] = {0x00000001, 0x10000000, 0x1000000B,
                                  0x20000001, 0xFFFFFFFF, MANAGER_ACK};

static int CheckResultNames(void) {
  size_t i;
  for (i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
    CHECK(strcmp(BlResultName(kCodes[i].code), kCodes[i].name) == 0);
  }
  for (i = 0; i < sizeof kNotCodes / sizeof kNotCodes[0]; ++i) {
    CHECK(BlResultName(kNotCodes[i]) != NULL);
    CHECK(strcmp(BlResultName(kNotCodes[i]), "not a BLAPI result code") == 0);
  }
  return 0;
}

int main(void) {
  DWORD version = 0;
  DWORD state = 0xCCCCCCCC;
  CHECK(sizeof(DWORD) == 4);
  CHECK(BlGetApiVersion(&version) == BL_OK);
  CHECK(version == BL_API_VERSION);
  CHECK(BlGetApiVersion(NULL) == BL_ERR_NULL_ARG);
  CHECK(BlGetSyncStatus(NULL) == BL_ERR_NULL_ARG);
  CHECK(BlGetCommStatus(3, &state) == BL_ERR_BAD_CONN_TYPE);
  CHECK(state == 0xCCCCCCCC);
  CHECK(BlSetCommStatus(5, 2) == BL_ERR_BAD_CONN_STATE);
  CHECK((BL_ERR_NOT_RUNNING & 0x10000000) != 0);
  CHECK(MANAGER_API_MESSAGE == 0xBEC5);
  CHECK(IDM_TOGGLE_NETWORK == 0x800D);
  if (CheckResultNames() != 0) {
    return 1;
  }
  printf("blapi.h compiles as C89 and links\n");
  return 0;
}
