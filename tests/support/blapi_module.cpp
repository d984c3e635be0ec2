#include "support/blapi_module.h"

BlapiModule::BlapiModule() : module_(LoadLibraryA("BLAPI.dll")) {
  if (!module_.IsValid()) {
    loadError_ = GetLastError();
    return;
  }
  loaded_ = true;
#define BLAPI_MODULE_FIND(name, unprefixed, ordinal) Find(&name, #name);
  BLAPI_EXPORTS(BLAPI_MODULE_FIND)
#undef BLAPI_MODULE_FIND
}

BlapiModule::~BlapiModule() = default;

template <typename Function>
void BlapiModule::Find(Function* function, const char* name) {
  // FARPROC to the export's own type: both are plain function pointers of the same size.
  *function =
      reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_.Get(), name)));
  // A missing name clears the flag but does not stop the lookups after it, and loadError_ stays 0,
  // since the load itself worked.
  if (*function == nullptr) {
    loaded_ = false;
  }
}
