// The time limit of a whole command (a default per command, or --timeout), and the call it
// names when it runs out.
#pragma once

#include <manager_processes.h>
#include <windows.h>

#include <string>

namespace blctl {

// The time limit of the command in seconds, 0 for none; `given` when --timeout set it rather
// than the command's default.
void SetTimeLimit(unsigned seconds, bool given);

// Ends the process with the time-out status once the time limit has run out, with a message
// naming the call that had not returned by then and the manager it waited for. A call of the
// library may block without end (a manager that hangs in its window procedure); only another
// thread can end the wait.
void StartTimeLimit();

// The time limit, 0 when none; whether --timeout gave it.
unsigned TimeLimitSeconds();
bool TimeLimitGiven();

// Names the call that is about to be made, for the time-out message, and the manager's process
// it goes to (0 when no manager window was there).
void Calling(const char* call, const manager_processes::ManagerWindow& manager = {nullptr, 0, ""});

// Ends the process with the time-out status as the time limit does, for a limit of its own: the
// message names the call under way and its manager, says "within `seconds` s `limit`" and gives
// `why` as the reason. Safe from any thread; only the first time-out prints.
[[noreturn]] void TimeOutWith(unsigned seconds, const std::string& limit, const std::string& why);

// What blctl learnt while the call runs (a started program that exited, say), added to the
// time-out message as a sentence of its own; Calling forgets it. Safe from any thread.
void LearntWhileCalling(const std::string& sentence);

}  // namespace blctl
