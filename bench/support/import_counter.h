// Counts the calls that the running program makes to a few system functions, by pointing their
// entries in the program's import address table (and the pointer through which MinGW reaches
// msvcrt's _vscprintf) at counting wrappers for the length of a scope.
// Every call through the table counts, whoever makes it: the library's objects linked into the
// program, the C++ library, the program itself. So a count taken around one operation, with
// nothing else running on the thread, is that operation's.
//
// Counted: KERNEL32's GlobalAlloc, GlobalReAlloc, GlobalLock, GlobalUnlock, GlobalFree; msvcrt's
// _vsnprintf and _vscprintf (the passes of the C library's formatter) and malloc, realloc, free.
#pragma once

#include <cstdio>

namespace bench {

enum CountedFunction {
  kGlobalAlloc,
  kGlobalReAlloc,
  kGlobalLock,
  kGlobalUnlock,
  kGlobalFree,
  kFormatPass,   // msvcrt _vsnprintf
  kMeasurePass,  // msvcrt _vscprintf
  kMalloc,
  kRealloc,
  kFree,
  kCountedFunctions
};

struct CallCounts {
  long calls[kCountedFunctions] = {};
};

// While it lives, the calls are counted. Only one may live at a time, and its thread must be the
// only one making these calls.
class ImportCounter {
 public:
  ImportCounter();
  ~ImportCounter();
  ImportCounter(const ImportCounter&) = delete;
  ImportCounter& operator=(const ImportCounter&) = delete;

  // Whether every counted function was found in the program's import table; those that were not
  // always count 0.
  bool Complete() const { return complete_; }

  void Reset();
  CallCounts Counts() const;

 private:
  bool complete_ = false;
};

// One line: the name and, for every function called at least once, "name count".
void ReportCounts(std::FILE* out, const char* name, const CallCounts& counts);

}  // namespace bench
