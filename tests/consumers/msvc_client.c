/* A client built as Visual Studio builds one, to show that MSVC-style linkers link against the
 * shipped BLAPI.lib: compiled by clang for the MSVC target (i686-pc-windows-msvc or
 * x86_64-pc-windows-msvc) and linked by lld-link, with no C runtime, no SDK and no header of
 * BLAPI. It declares its imports itself, as the documentation gives them, has its own entry
 * point and exits through ExitProcess with one bit set for each check that failed, 0 when all
 * held. tests/consumers/consumer.cmake builds and runs it. */
#define BLAPI_IMPORT __declspec(dllimport)

BLAPI_IMPORT unsigned long __stdcall BlGetApiVersion(unsigned long* version);
BLAPI_IMPORT unsigned long __stdcall BlGetSyncStatus(unsigned long* syncStatus);
BLAPI_IMPORT unsigned long __stdcall BlGetCommStatus(unsigned long type, unsigned long* state);
BLAPI_IMPORT unsigned long __stdcall BlSetCommStatus(unsigned long type, unsigned long state);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

void ClientEntry(void) {
  unsigned long version = 0;
  unsigned long state = 0xCCCCCCCCul;
  unsigned int failed = 0;
  if (BlGetApiVersion(&version) != 0) {
    failed |= 1;
  }
  if (version != 0x00010001ul) {
    failed |= 2;
  }
  if (BlGetApiVersion(0) != 0x1000000Aul) { /* BL_ERR_NULL_ARG */
    failed |= 4;
  }
  if (BlGetSyncStatus(0) != 0x1000000Aul) {
    failed |= 8;
  }
  if (BlGetCommStatus(3, &state) != 0x10000002ul || state != 0xCCCCCCCCul) { /* BAD_CONN_TYPE */
    failed |= 16;
  }
  if (BlSetCommStatus(5, 2) != 0x10000009ul) { /* BL_ERR_BAD_CONN_STATE */
    failed |= 32;
  }
  ExitProcess(failed);
}
