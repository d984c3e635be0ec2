// The shared way of the benchmarks: two contenders, A and B, timed call by call in turns
// (A B A B ...) after a warm-up, so that whatever drifts during a run (caches, the scheduler, the
// rest of the machine) falls on both alike; then each one's median and the ratio A/B of every
// pair, as its median with the 10th and 90th percentiles.
//
// A benchmark measures and reports; it never fails because of a time. It fails only when it
// cannot measure (a contender that does not run, a usage error).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct RunOptions {
  int warmupPairs = 100;  // run first, not recorded
  int pairs = 1000;       // recorded
};

// Consumes argv[*index] (and its value) when it is --warmup N or --pairs N, with N from 1 to
// 1000000. False, with *index untouched, for any other argument or a bad value.
bool ParseRunOption(int argc, char** argv, int* index, RunOptions* options);

// The usage text of the run options, for a benchmark's own usage line.
const char* RunOptionsUsage();

// Reads every argument of the command line as a run option. On anything else it prints the
// usage of `program` and returns false.
bool ParseRunOptions(int argc, char** argv, const char* program, RunOptions* options);

// One contender: what it is called in the report, and one call of what is measured, which says
// whether it worked.
struct Contender {
  std::string name;
  std::function<bool()> call;
};

// Seconds taken by each recorded call, pair by pair: a[i] and b[i] ran one after the other.
struct PairTimes {
  std::vector<double> a;
  std::vector<double> b;
};

// Runs the warm-up pairs, then the recorded ones, timing each call alone, back to back: one
// counter reading ends a call and begins the next. False, with `failed` naming the contender, as
// soon as a call does not work.
bool RunAlternating(const Contender& a, const Contender& b, const RunOptions& options,
                    PairTimes* times, std::string* failed);

// Order statistics of a sample: linear interpolation between the two nearest ranks, so that
// percentile 0 is the smallest value, 100 the largest and 50 the median.
double Percentile(std::vector<double> values, double percent);

// a[i] / b[i] for every pair.
std::vector<double> PairRatios(const PairTimes& times);

// Prints both medians and the ratio's median, 10th and 90th percentiles.
void ReportAlternating(std::FILE* out, const Contender& a, const Contender& b,
                       const RunOptions& options, const PairTimes& times);

// The same, and then the ratio's median beside the most it should be, with whether it is within.
// Only reported: a benchmark never fails on a time.
void ReportAlternating(std::FILE* out, const Contender& a, const Contender& b,
                       const RunOptions& options, const PairTimes& times, double targetAtMost);

// Measures and reports one comparison under a title line: RunAlternating, then ReportAlternating,
// with the target when `targetAtMost` is above 0; the ratio's median goes to `ratioMedian` when
// given. False, with the failing contender named on stderr, when it could not measure.
bool CompareAlternating(std::FILE* out, const std::string& title, const Contender& a,
                        const Contender& b, const RunOptions& options, double targetAtMost = 0,
                        double* ratioMedian = nullptr);

// A contender whose one timed call is `times` calls of `call` in a row: for operations of a few
// microseconds, which the counter's resolution (100 ns under Wine) cannot time one by one.
Contender Repeated(const std::string& name, int times, std::function<bool()> call);

}  // namespace bench
