/*
 * Looks for BLAPI.dll in the running program's own directory, and turns a failed load into text
 * that carries the system's error number.
 */
#include "support/blapi_dll.h"

#include "support/module_facts.h"

namespace bench {

std::string BlapiDllPath() { return ProgramDirectory() + "BLAPI.dll"; }

HMODULE LoadBlapiDll(const std::string& path, std::string* problem) {
  HMODULE dll = LoadLibraryA(path.c_str());
  if (dll == nullptr) {
    *problem = "cannot load " + path + ": error " + std::to_string(GetLastError());
  }
  return dll;
}

}  // namespace bench
