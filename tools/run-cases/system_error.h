// A failure as the kit reports it: what failed, then the system's error number, in the words every
// tool gives it (tools/shared's system_error_text.h).
#pragma once

#include <system_error_text.h>

namespace run_cases {

using tool_shared::SystemError;

}  // namespace run_cases
