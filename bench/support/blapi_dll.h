// BLAPI.dll as a program loads it at run time: LoadLibraryA by its full path, and the exports a
// benchmark calls found by name with GetProcAddress. Each call then goes through a pointer, as a
// call through an import library's address table does, into the shipped DLL itself, never into
// the library's objects.
#pragma once

#include "blapi.h"

#include <windows.h>

#include <string>

namespace bench {

// The BLAPI.dll beside the running program.
std::string BlapiDllPath();

// Loads the DLL, which stays loaded until the process ends; null, with `problem` saying why,
// when it cannot be loaded.
HMODULE LoadBlapiDll(const std::string& path, std::string* problem);

// Finds the export `name` as a pointer of its declared type, for instance
// FindExport(dll, "BlResetComm", &resetComm, &problem) with a decltype(&BlResetComm) resetComm.
// False, with `problem` naming it, when the DLL does not export it.
template <typename Function>
bool FindExport(HMODULE dll, const char* name, Function* function, std::string* problem) {
  FARPROC address = GetProcAddress(dll, name);
  if (address == nullptr) {
    *problem = std::string("BLAPI.dll does not export ") + name;
    return false;
  }
  // GetProcAddress hands every export back under one type; the real one is the declaration's.
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return true;
}

}  // namespace bench
