// blctl comm: the listener flags read (get) and switched (set), by the library's listener rows
// (manager_settings::kListenerRows, indexed by connection type). The read is probe's too.
#pragma once

#include "outcome.h"

namespace blctl {

// BlGetCommStatus of the listener of connection type `type` (CONN_LOCAL, ...).
Outcome CallCommGet(DWORD type);

}  // namespace blctl
