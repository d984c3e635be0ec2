/*
 * Starts a process, repeating the call at once, without a pause, only for the one error worth
 * another try.
 */
#include "support/test_process.h"

BOOL StartTestProcess(const char* program, char* commandLine, BOOL inheritHandles, DWORD flags,
                      void* environment, STARTUPINFOA* startup, PROCESS_INFORMATION* info) {
  const int kAttempts = 3;
  BOOL created = FALSE;
  for (int attempt = 0; attempt < kAttempts && !created; ++attempt) {
    created = CreateProcessA(program, commandLine, nullptr, nullptr, inheritHandles, flags,
                             environment, nullptr, startup, info);
    // Any other error would just recur, so it ends the loop early.
    if (!created && GetLastError() != ERROR_INTERNAL_ERROR) {
      break;
    }
  }
  return created;
}
