#include "host/fault_sweep/sweep.h"

#include "memory_control.h"
#include "process_control.h"
#include "registry_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace fault_sweep {

namespace {

// Enough failures to show a pattern without drowning the output in one.
constexpr unsigned kReportedProblems = 40;

// What a run has left behind once the case has destroyed what it built.
std::string LeftBehind() {
  std::string problems;
  if (unsigned blocks = platform_test::LiveBlocks()) {
    Note(problems, std::to_string(blocks) + " global-memory block(s) still allocated");
  }
  if (unsigned keys = platform_test::OpenRegistryKeyCount()) {
    Note(problems, std::to_string(keys) + " registry key(s) still open");
  }
  if (unsigned handles = platform_test::OpenProcessHandles()) {
    Note(problems, std::to_string(handles) + " process handle(s) still open");
  }
  return problems;
}

// One run of a case; the problems it shows, with the run named.
std::string RunOnce(const SweepCase& sweepCase, const Injection* injection, CallCounts* counted) {
  platform_test::Reset();
  FaultWindow window(injection);
  std::string problems = sweepCase.run(window, injection);
  // Clears failures still armed when a case opened its window without closing it.
  DisarmAll();
  Note(problems, LeftBehind());
  // Checked first because the counts stay zero until Close, which would otherwise read as an
  // injection never reached.
  if (!window.WasOpenedAndClosed()) {
    Note(problems, "the case did not open and close its fault window");
  } else if (injection != nullptr &&
             window.Counted()[static_cast<int>(injection->call)] < injection->nth) {
    // The run is the clean run up to the failing call, so it must reach that call.
    Note(problems, "the injected call was never reached");
  }
  if (counted != nullptr) {
    *counted = window.Counted();
  }
  return problems;
}

void Report(SweepTotals& totals, const SweepCase& sweepCase, const Injection* injection,
            const std::string& problems) {
  if (problems.empty()) {
    return;
  }
  // The count rises even past the limit, so RunSweep can tell how many problems went unprinted.
  if (++totals.problems <= kReportedProblems) {
    ADD_FAILURE() << sweepCase.name << ", "
                  << (injection != nullptr ? Describe(*injection) : std::string("clean run"))
                  << " failing: " << problems;
  }
}

}  // namespace

void FaultWindow::Open() {
  opened_ = true;
  // Taken before arming; Close subtracts it, so 5 calls at opening and 8 at closing count as 3.
  atOpen_ = CountCalls();
  if (injection_ != nullptr) {
    Arm(*injection_);
  }
}

void FaultWindow::Close() {
  closed_ = true;
  DisarmAll();
  counted_ = CountCalls() - atOpen_;
}

SweepTotals RunSweep(const std::vector<SweepCase>& cases) {
  SweepTotals totals;
  for (const SweepCase& sweepCase : cases) {
    ++totals.cases;
    CallCounts clean{};
    ++totals.runs;
    Report(totals, sweepCase, nullptr, RunOnce(sweepCase, nullptr, &clean));
    for (int kind = 0; kind < kFaultPointCount; ++kind) {
      auto call = static_cast<FaultPoint>(kind);
      const std::vector<FaultPoint>& failing = sweepCase.alwaysFailing;
      // Calls of such a kind are still counted in the clean run but add no points.
      if (std::find(failing.begin(), failing.end(), call) != failing.end()) {
        continue;
      }
      // N starts at 1. Three clean calls of a kind with two errors give 3 points and 3 * 2 * 2 =
      // 12 runs; no calls give none.
      for (unsigned nth = 1; nth <= clean[kind]; ++nth) {
        ++totals.points;
        ++totals.pointsByCall[kind];
        for (LONG error : ErrorsFor(call)) {
          for (bool persistent : {false, true}) {
            Injection injection{call, nth, persistent, error};
            ++totals.runs;
            Report(totals, sweepCase, &injection, RunOnce(sweepCase, &injection, nullptr));
          }
        }
      }
    }
  }
  // The guard also keeps the unsigned subtraction from wrapping; 43 problems report 3 more.
  if (totals.problems > kReportedProblems) {
    ADD_FAILURE() << (totals.problems - kReportedProblems) << " more run(s) ended wrongly";
  }
  platform_test::Reset();
  return totals;
}

void PrintTotals(const char* what, const SweepTotals& totals) {
  std::cout << what << ": " << totals.points << " injection points in " << totals.cases
            << " cases, " << totals.runs << " runs (";
  // Stays empty until a kind has been printed, so skipped kinds leave no stray comma.
  const char* separator = "";
  for (int kind = 0; kind < kFaultPointCount; ++kind) {
    if (totals.pointsByCall[kind] != 0) {
      std::cout << separator << NameOf(static_cast<FaultPoint>(kind)) << " "
                << totals.pointsByCall[kind];
      separator = ", ";
    }
  }
  std::cout << ")" << std::endl;
  testing::Test::RecordProperty("injection_points", static_cast<int>(totals.points));
}

void Note(std::string& problems, const std::string& problem) {
  // Lets callers pass a check's result straight in, without testing it first.
  if (problem.empty()) {
    return;
  }
  if (!problems.empty()) {
    problems += "; ";
  }
  problems += problem;
}

}  // namespace fault_sweep
