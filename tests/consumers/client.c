/* A MinGW client of the installed BLAPI: built by the CMake project in cmake-project/ (through
 * find_package and blapi::blapi) and by a plain compiler call with the flags of blapi.pc. It
 * calls exports that answer without a manager or the registry, so it may run beside any other
 * test, and exits 0 when every answer is right. */
#include <blapi.h>

#include <stdio.h>

static int failures = 0;

static void Expect(const char* call, DWORD result, DWORD expected) {
  if (result != expected) {
    fprintf(stderr, "%s returned 0x%08lX %s, expected %s\n", call, (unsigned long)result,
            BlResultName(result), BlResultName(expected));
    ++failures;
  }
}

int main(void) {
  DWORD version = 0;
  DWORD state = 0xCCCCCCCC;
  Expect("BlGetApiVersion", BlGetApiVersion(&version), BL_OK);
  Expect("version", version, BL_API_VERSION);
  Expect("BlGetApiVersion(NULL)", BlGetApiVersion(NULL), BL_ERR_NULL_ARG);
  Expect("BlGetSyncStatus(NULL)", BlGetSyncStatus(NULL), BL_ERR_NULL_ARG);
  Expect("BlGetCommStatus(3)", BlGetCommStatus(3, &state), BL_ERR_BAD_CONN_TYPE);
  Expect("BlSetCommStatus(5, 2)", BlSetCommStatus(5, 2), BL_ERR_BAD_CONN_STATE);
  if (failures == 0) {
    printf("consumer: BLAPI %lu.%lu, %u-bit, every call as expected\n",
           (unsigned long)(version >> 16), (unsigned long)(version & 0xFFFF),
           (unsigned)(sizeof(void*) * 8));
  }
  return failures;
}
