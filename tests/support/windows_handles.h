// The owners of the Windows handle kinds that only the Windows tests and benchmarks hold, as
// aliases of the project's one owner template (platform/owned_handle.h), which has the
// library's own kinds: registry keys, global blocks and kernel handles. Windows only.
#pragma once

#include "platform/owned_handle.h"

#include <windows.h>

// Files and tool-help snapshots, whose failed creation gives INVALID_HANDLE_VALUE, not null.
struct FileHandleCloser {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
using FileHandle = OwnedHandle<HANDLE, FileHandleCloser>;

// A module loaded with LoadLibraryA: one reference to it, given back with FreeLibrary.
struct LoadedModuleCloser {
  static HMODULE Invalid() { return nullptr; }
  static void Close(HMODULE module) { FreeLibrary(module); }
};
using LoadedModule = OwnedHandle<HMODULE, LoadedModuleCloser>;
