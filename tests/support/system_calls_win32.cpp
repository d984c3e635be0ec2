// Windows counts nothing for the tests: what the calls left is all a test can see.
#include "support/system_calls.h"

SystemCallCounter::SystemCallCounter() : start_{} {}

std::string SystemCallCounter::CallsMade() const { return ""; }

bool SystemCallCounter::Counts() { return false; }
