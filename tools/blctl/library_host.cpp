// The native build links the library in (its stand-in's system calls under it): the table holds
// the linked-in exports, and there is nothing to load that could fail.
#include "library.h"

namespace blctl {
namespace {

LibraryFunctions g_functions;

}  // namespace

bool LoadLibraryFunctions(std::string*, unsigned long*) {
  g_functions.GetApiVersion = &::BlGetApiVersion;
  g_functions.GetSyncStatus = &::BlGetSyncStatus;
  g_functions.CheckApiStatus = &::BlCheckApiStatus;
  g_functions.DisplayCustomDlg = &::BlDisplayCustomDlg;
  g_functions.DisplaySetupDlg = &::BlDisplaySetupDlg;
  g_functions.DisplayLog = &::BlDisplayLog;
  g_functions.ResetComm = &::BlResetComm;
  g_functions.SetCommStatus = &::BlSetCommStatus;
  g_functions.GetCommStatus = &::BlGetCommStatus;
  g_functions.RefreshConduitInfo = &::BlRefreshConduitInfo;
  g_functions.SetAppStatus = &::BlSetAppStatus;
  g_functions.DisplayFileLink = &::BlDisplayFileLink;
  return true;
}

const LibraryFunctions& Blapi() { return g_functions; }

}  // namespace blctl
