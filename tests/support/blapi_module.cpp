/*
 * Loads the library once per object and fills one function pointer per export by name, with
 * loaded_ summing up the load and the lookups. The flag turns true only after the library has
 * loaded, and one failed lookup turns it back.
 */
#include "support/blapi_module.h"

BlapiModule::BlapiModule() : module_(LoadLibraryA("BLAPI.dll")) {
  if (!module_.IsValid()) {
    loadError_ = GetLastError();
    return;
  }
  loaded_ = true;
  Find(&BlGetApiVersion, "BlGetApiVersion");
  Find(&BlGetSyncStatus, "BlGetSyncStatus");
  Find(&BlCheckApiStatus, "BlCheckApiStatus");
  Find(&BlDisplayCustomDlg, "BlDisplayCustomDlg");
  Find(&BlDisplaySetupDlg, "BlDisplaySetupDlg");
  Find(&BlDisplayLog, "BlDisplayLog");
  Find(&BlResetComm, "BlResetComm");
  Find(&BlSetCommStatus, "BlSetCommStatus");
  Find(&BlGetCommStatus, "BlGetCommStatus");
  Find(&BlRefreshConduitInfo, "BlRefreshConduitInfo");
  Find(&BlSetAppStatus, "BlSetAppStatus");
  Find(&BlDisplayFileLink, "BlDisplayFileLink");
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
