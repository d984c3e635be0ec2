// app stop --force: the manager asked to quit within the time limit, and its process ended when
// it does not answer, hangs or refuses; and what a stop says of a quit the manager refused.
#pragma once

#include "outcome.h"

#include <windows.h>

#include <manager_processes.h>

namespace blctl {

// The bound of ending the manager's process, after the time limit that ended the ask (app's help
// names it).
constexpr DWORD kEndMilliseconds = 10000;

// Asks first, bounded by the time limit; when that limit ends the ask or the manager refuses the
// quit, ends its process and waits until its window has gone, and says which of the two stopped
// it. `action` is the action's word for the outcome, `aboutSeconds` the library's wait for the
// window to go. The exit status.
int RunForcedStop(const char* action, unsigned aboutSeconds);

// A quit the manager refused: which process, and the way on; or, when that process has gone
// meanwhile (`asked` was opened before the call), that it exited without answering, with its exit
// code, and no command to end what is gone.
void ExplainRefusedQuit(const manager_processes::ManagerWindow& before,
                        const manager_processes::WatchedProcess& asked, Outcome* outcome);

}  // namespace blctl
