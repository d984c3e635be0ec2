// The commands that ask the library or the manager one thing: version, status, sync-status,
// reset-comm and refresh-conduits. Their calls are probe's too.
#pragma once

#include "outcome.h"

namespace blctl {

Outcome CallVersion();
Outcome CallStatus();
Outcome CallSyncStatus();
Outcome CallResetComm();
Outcome CallRefreshConduits();

}  // namespace blctl
