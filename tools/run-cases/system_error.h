// A failure as the kit reports it: what failed, then the system's error number.
#pragma once

#include <windows.h>

#include <string>

namespace run_cases {

inline std::string SystemError(const std::string& what, DWORD error) {
  return what + " (system error " + std::to_string(error) + ")";
}

}  // namespace run_cases
