// How the Windows tests start a program of their own (the reference manager, blctl): one
// CreateProcessA, asked again when Wine refuses it with ERROR_INTERNAL_ERROR, which Wine does
// now and then on a heavily loaded machine and which succeeds when asked again. Starting the
// program is the tests' means, not what they test, so a few attempts are no loss. Windows only.
#pragma once

#include <windows.h>

// CreateProcessA with no security attributes and the caller's current directory, up to three
// times while it fails with ERROR_INTERNAL_ERROR. After a failure, GetLastError() tells why.
BOOL StartTestProcess(const char* program, char* commandLine, BOOL inheritHandles, DWORD flags,
                      void* environment, STARTUPINFOA* startup, PROCESS_INFORMATION* info);
