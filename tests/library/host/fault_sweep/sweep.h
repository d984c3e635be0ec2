// The fault sweep: each case is run once clean, which counts the fallible calls it makes of each
// kind, and then, for every kind and every N up to that count, again failing only the Nth call
// and again failing the Nth and every later one, with each error the kind is made to fail with.
// A case judges its own ending; the sweep adds that nothing is left behind (no live global-memory
// block, no open registry key, no open process handle) and that the injected call was reached.
#pragma once

#include "host/fault_sweep/fallible_calls.h"

#include <functional>
#include <string>
#include <vector>

namespace fault_sweep {

// The stretch of one run in which calls are counted and the injection is armed: the operation
// under test, without the building of its starting state or the judging of its ending.
class FaultWindow {
 public:
  explicit FaultWindow(const Injection* injection) : injection_(injection) {}

  void Open();
  void Close();

  bool WasOpenedAndClosed() const { return opened_ && closed_; }
  // The calls made while the window was open.
  const CallCounts& Counted() const { return counted_; }

 private:
  const Injection* injection_;
  CallCounts atOpen_{};
  CallCounts counted_{};
  bool opened_ = false;
  bool closed_ = false;
};

struct SweepCase {
  std::string name;
  // Builds the starting state, runs the operation between window.Open() and window.Close(),
  // destroys everything it built, and returns what is wrong with the ending, or nothing when it
  // is one the failure handling allows. `injection` is null on the clean run, which comes first.
  std::function<std::string(FaultWindow& window, const Injection* injection)> run;
  // A kind of call that the starting state already makes fail every time: not injected again.
  std::vector<FaultPoint> alwaysFailing = {};
};

struct SweepTotals {
  unsigned cases = 0;
  unsigned points = 0;  // (case, kind, N): the Nth call of a kind in a case's clean run
  unsigned runs = 0;    // clean runs included
  unsigned pointsByCall[kFaultPointCount] = {};
  unsigned problems = 0;
};

// Runs every case as described above, each run on a fresh stand-in; reports every problem as a
// test failure.
SweepTotals RunSweep(const std::vector<SweepCase>& cases);

// Prints the totals on the test's output: "<what>: N injection points in C cases, R runs".
void PrintTotals(const char* what, const SweepTotals& totals);

// Joins what is wrong: an empty `problem` adds nothing.
void Note(std::string& problems, const std::string& problem);

}  // namespace fault_sweep
