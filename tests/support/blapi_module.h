// BLAPI.dll loaded at run time, as a client loads it, with its twelve exports found by name.
// Windows only. Each object holds a reference of its own: the library stays loaded while one
// lives, and the last one to go unloads it.
#pragma once

#include "blapi.h"
#include "blapi_exports.h"
#include "support/windows_handles.h"

class BlapiModule {
 public:
  // LoadLibraryA("BLAPI.dll"); Loaded() says whether it and every GetProcAddress worked.
  BlapiModule();
  // FreeLibrary, when loaded.
  ~BlapiModule();
  BlapiModule(const BlapiModule&) = delete;
  BlapiModule& operator=(const BlapiModule&) = delete;

  bool Loaded() const { return loaded_; }
  HMODULE Handle() const { return module_.Get(); }
  // GetLastError() of the failed load, 0 when it worked.
  DWORD LoadError() const { return loadError_; }

  // The exports, called as the functions of blapi.h are; null when not loaded. One field for
  // each of the list the .def files are written from (blapi_exports.h).
#define BLAPI_MODULE_FIELD(name, unprefixed, ordinal) decltype(&::name) name = nullptr;
  BLAPI_EXPORTS(BLAPI_MODULE_FIELD)
#undef BLAPI_MODULE_FIELD

 private:
  template <typename Function>
  void Find(Function* function, const char* name);

  LoadedModule module_;
  bool loaded_ = false;
  DWORD loadError_ = 0;
};
