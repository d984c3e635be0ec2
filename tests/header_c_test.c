/* The public header is valid C: this program includes it, links against the library and calls
 * it as a C client would. Exits 0 when every check holds. */
#include "blapi.h"

#include <stdio.h>

#define CHECK(condition)                                 \
  do {                                                   \
    if (!(condition)) {                                  \
      fprintf(stderr, "check failed: %s\n", #condition); \
      return 1;                                          \
    }                                                    \
  } while (0)

int main(void) {
  DWORD version = 0;
  CHECK(sizeof(DWORD) == 4);
  CHECK(BlGetApiVersion(&version) == BL_OK);
  CHECK(version == BL_API_VERSION);
  CHECK(BlGetApiVersion(NULL) == BL_ERR_NULL_ARG);
  CHECK(BlGetSyncStatus(NULL) == BL_ERR_NULL_ARG);
  CHECK((BL_ERR_NOT_RUNNING & 0x10000000) != 0);
  CHECK(MANAGER_API_MESSAGE == 0xBEC5);
  CHECK(IDM_TOGGLE_NETWORK == 0x800D);
  printf("blapi.h compiles as C and links\n");
  return 0;
}
