// The case runner's lock: one run of run-cases.exe at a time for each user. A run holds the file
// run.lock in the user's own folder <LocalAppData>\BLAPI\run-cases (found through the shell's
// known folder, not an environment variable that a CI job may set) open for writing, sharing it
// for reading only, for its whole life; the system lets go of it when the run's process ends,
// however it ends. What the run wrote into it (its process id, its case file, when it started)
// can be read while it holds it, which is how a second run and blctl name the run. run-cases takes
// the lock; blctl only reads who holds it. The Windows build implements it in run_lock_win32.cpp;
// the native build, whose stand-in has no other processes, in run_lock_host.cpp, where no run
// ever holds it.
#pragma once

#include <windows.h>

#include <string>

namespace run_lock {

// The run that holds the lock, as it wrote itself down.
struct Holder {
  DWORD processId = 0;   // 0 while the run has not written itself down yet (it has just started)
  std::string caseFile;  // the case file's full path, UTF-8
  std::string started;   // when the run started, "YYYY-MM-DD HH:MM:SS UTC"
};

// The folder of the lock and of the run record, <LocalAppData>\BLAPI\run-cases; empty when the
// system does not tell the profile's folder.
std::wstring RunFolder();

// Whether a run holds the lock now, and then who (`holder`). Reading it never keeps a run from
// taking the lock: a run that finds the file open only for reading asks again.
bool FindHolder(Holder* holder);

// The lock, taken by a run and held until the process ends.
class Lock {
 public:
  enum class Result { kTaken, kHeld, kFailed };
  // Takes the lock for a run of `caseFile` (UTF-8) that started at `started`. kHeld with the
  // holder in `*other` when another run holds it; kFailed with the system's error in `*error`.
  Result Take(const std::string& caseFile, const std::string& started, Holder* other, DWORD* error);

 private:
  // Not inheritable: the program under test is started with inheritance on, and a copy of the
  // handle in it would hold the lock after the run.
  HANDLE file_ = INVALID_HANDLE_VALUE;  // held open until the process ends: never closed
};

}  // namespace run_lock
