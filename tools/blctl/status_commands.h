// The commands that ask the library or the manager one thing: version, status, sync-status,
// reset-comm and refresh-conduits. Their calls are probe's too.
#pragma once

#include "outcome.h"

namespace blctl {

Outcome CallVersion();
// BlCheckApiStatus; with `startedLine`, the line that tells when the manager started and for how
// long it has run ("" when that is not known).
Outcome CallStatus(std::string* startedLine = nullptr);
Outcome CallSyncStatus();
Outcome CallResetComm();
Outcome CallRefreshConduits();

}  // namespace blctl
