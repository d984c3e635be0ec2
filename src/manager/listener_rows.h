// The library's listener rows: manager_settings.h's rows, each with the member of ManagerLink that
// switches its listener, through which the export reaches it. For the library's code (and the
// programs that link it); the others read the rows of manager_settings.h.
#pragma once

#include "manager/manager_link.h"
#include "manager/manager_settings.h"

namespace manager_settings {

constexpr ListenerRow Served(ListenerRow row, DWORD (ManagerLink::*set)(DWORD, DWORD*) const) {
  row.set = set;
  return row;
}

// Indexed by connection type, as kListenerRows.
inline constexpr ListenerRow kServedListenerRows[] = {
    Served(kListenerRows[CONN_LOCAL], &ManagerLink::SetLocalListener),
    Served(kListenerRows[CONN_MODEM], &ManagerLink::SetModemListener),
    Served(kListenerRows[CONN_NETWORK], &ManagerLink::SetNetworkListener),
};
static_assert(sizeof kServedListenerRows / sizeof kServedListenerRows[0] == kListenerCount,
              "a member for each listener");

}  // namespace manager_settings
