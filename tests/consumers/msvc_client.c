/* A client built as Visual Studio builds one, to show that the shipped blapi.h and BLAPI.lib meet
 * for MSVC-style compilers and linkers: compiled by clang for the MSVC target
 * (i686-pc-windows-msvc or x86_64-pc-windows-msvc) with blapi.h itself, on the smallest
 * <windows.h> that header needs (msvc-sdk/windows.h), and linked by lld-link, with no C runtime
 * and no SDK. Each export's declaration, calling convention and decorated name therefore come
 * from the header, and must match the import library's. It has its own entry point and exits
 * through ExitProcess with one bit set for each check that failed, 0 when all held.
 * tests/consumers/consumer.cmake builds and runs it. */
#include <blapi.h>

/* Not in the minimal header, which holds only what blapi.h uses. */
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

/* Whether two texts are equal; no C runtime here. */
static int SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

void ClientEntry(void) {
  DWORD version = 0;
  DWORD state = 0xCCCCCCCCul;
  unsigned int failed = 0;
  if (BlGetApiVersion(&version) != BL_OK) {
    failed |= 1;
  }
  if (version != BL_API_VERSION) {
    failed |= 2;
  }
  if (BlGetApiVersion(0) != BL_ERR_NULL_ARG) {
    failed |= 4;
  }
  if (BlGetSyncStatus(0) != BL_ERR_NULL_ARG) {
    failed |= 8;
  }
  if (BlGetCommStatus(3, &state) != BL_ERR_BAD_CONN_TYPE || state != 0xCCCCCCCCul) {
    failed |= 16;
  }
  if (BlSetCommStatus(CONN_NETWORK + 3, 2) != BL_ERR_BAD_CONN_STATE) {
    failed |= 32;
  }
  if (BlSetAppStatus(APP_RESTART + 1, 0) != BL_ERR_BAD_APP_ACTION) {
    failed |= 64;
  }
  if (!SameText(BlResultName(BL_ERR_BAD_APP_ACTION), "BL_ERR_BAD_APP_ACTION")) {
    failed |= 128;
  }
  ExitProcess(failed);
}
