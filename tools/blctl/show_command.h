// blctl show: the manager asked to show its setup or custom dialog, its log or a file link. The
// same calls are probe's.
#pragma once

#include "outcome.h"

namespace blctl {

// The call that shows `what` ("setup", "custom", "log" or "file-link"); `value` goes with log
// and file-link.
Outcome CallShow(const char* what, DWORD value);

}  // namespace blctl
