// The native build's answer (see run_lock.h): the stand-in the tools link against has no other
// processes, so no run ever holds the lock here.
#include "run_lock.h"

namespace run_lock {

std::wstring RunFolder() { return L""; }

bool FindHolder(Holder*) { return false; }

}  // namespace run_lock
