/*
 * Times two callables in strict alternation, so that slow drift in the machine's speed weighs on
 * both sides alike, and compares them pair by pair. The option parsers fill a RunOptions,
 * RunAlternating turns it and two contenders into seconds per call, PairRatios divides these, and
 * Percentile sums up either. CompareAlternating runs that whole chain and prints the result.
 * Nothing is kept between runs: results travel through the caller's PairTimes, and a false return
 * means a bad option or a contender that failed.
 */
#include "support/alternating.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

// Keeps the cast in ParseCount lossless and the sum of both counts, at most 2000000, within an int
// when RunAlternating adds them.
constexpr long kMostPairs = 1000000;

double SecondsPerTick() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1.0 / static_cast<double>(frequency.QuadPart);
}

// The whole text must be a decimal number from 1 up: "12x", "" and "0" are refused and leave
// *count alone. strtol clamps a number too large for a long, which then fails the upper bound.
bool ParseCount(const char* text, int* count) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > kMostPairs) {
    return false;
  }
  *count = static_cast<int>(value);
  return true;
}

// In milliseconds; below 0.1 ms in microseconds, where three decimals of a millisecond would say
// too little.
void ReportContender(std::FILE* out, char letter, int width, const std::string& name,
                     const std::vector<double>& seconds) {
  double median = Percentile(seconds, 50);
  // The median picks the unit for p10 and p90 too, so the three figures compare directly: 0.00005
  // s prints as 50.000 us, 0.0002 s as 0.200 ms.
  bool micro = median < 0.0001;
  double scale = micro ? 1000000.0 : 1000.0;
  std::fprintf(out, "  %c %-*s  median %8.3f %s  (p10 %.3f, p90 %.3f)\n", letter, width,
               name.c_str(), median * scale, micro ? "us" : "ms", Percentile(seconds, 10) * scale,
               Percentile(seconds, 90) * scale);
}

}  // namespace

// Moves *index past the name and its value only on success, so after false a caller can try its
// own options at the same place. Needs *index below argc.
bool ParseRunOption(int argc, char** argv, int* index, RunOptions* options) {
  const char* name = argv[*index];
  int* target = nullptr;
  if (std::strcmp(name, "--warmup") == 0) {
    target = &options->warmupPairs;
  } else if (std::strcmp(name, "--pairs") == 0) {
    target = &options->pairs;
  }
  if (target == nullptr || *index + 1 >= argc || !ParseCount(argv[*index + 1], target)) {
    return false;
  }
  *index += 2;
  return true;
}

const char* RunOptionsUsage() { return "[--warmup PAIRS] [--pairs PAIRS]"; }

bool ParseRunOptions(int argc, char** argv, const char* program, RunOptions* options) {
  // No increment here: ParseRunOption advances i.
  for (int i = 1; i < argc;) {
    if (!ParseRunOption(argc, argv, &i, options)) {
      std::fprintf(stderr, "usage: %s %s\n", program, RunOptionsUsage());
      return false;
    }
  }
  return true;
}

bool RunAlternating(const Contender& a, const Contender& b, const RunOptions& options,
                    PairTimes* times, std::string* failed) {
  const double secondsPerTick = SecondsPerTick();
  // With 5 warm-up and 10 measured pairs this is 30 calls and 31 stamps; even calls are A, odd
  // ones B.
  const std::size_t calls = 2 * static_cast<std::size_t>(options.warmupPairs + options.pairs);
  const Contender* const sides[2] = {&a, &b};
  // One stamp between every two calls: each call ends where the next begins, so that the gap
  // before an A and the gap before a B are the same few instructions. Keeping the books after
  // every pair instead puts them before every A only, and what happens in that gap (in Wine's
  // server, in the other process) then weighs on A alone.
  std::vector<LONGLONG> stamps(calls + 1);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  stamps[0] = now.QuadPart;
  for (std::size_t call = 0; call < calls; ++call) {
    const Contender& side = *sides[call % 2];
    bool worked = side.call();
    QueryPerformanceCounter(&now);
    stamps[call + 1] = now.QuadPart;
    // Tested after the stamp, on both sides alike. A failure ends the run before *times is
    // touched.
    if (!worked) {
      *failed = side.name;
      return false;
    }
  }
  times->a.clear();
  times->b.clear();
  times->a.reserve(options.pairs);
  times->b.reserve(options.pairs);
  // Starts past the warm-up: with 5 such pairs, call 10 is the first A, from stamp 10 to 11, and
  // its B runs from 11 to 12.
  for (std::size_t call = 2 * static_cast<std::size_t>(options.warmupPairs); call < calls;
       call += 2) {
    times->a.push_back(static_cast<double>(stamps[call + 1] - stamps[call]) * secondsPerTick);
    times->b.push_back(static_cast<double>(stamps[call + 2] - stamps[call + 1]) * secondsPerTick);
  }
  return true;
}

// Interpolates between the two nearest ranks: for 1, 2, 3, 10 the 50th is rank 1.5, so 2.5. Takes
// a copy because it sorts; percent must lie in 0 to 100.
double Percentile(std::vector<double> values, double percent) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  double rank = percent / 100.0 * static_cast<double>(values.size() - 1);
  std::size_t below = static_cast<std::size_t>(std::floor(rank));
  // At percent 100 below is already the last index, so above must be held there.
  std::size_t above = std::min(below + 1, values.size() - 1);
  double fraction = rank - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * fraction;
}

std::vector<double> PairRatios(const PairTimes& times) {
  std::vector<double> ratios;
  ratios.reserve(times.a.size());
  for (std::size_t i = 0; i < times.a.size() && i < times.b.size(); ++i) {
    // A call timed at zero ticks would make the ratio meaningless; QueryPerformanceCounter's
    // resolution (100 ns under Wine) is far below any call measured here.
    if (times.b[i] > 0.0) {
      ratios.push_back(times.a[i] / times.b[i]);
    }
  }
  return ratios;
}

void ReportAlternating(std::FILE* out, const Contender& a, const Contender& b,
                       const RunOptions& options, const PairTimes& times) {
  std::vector<double> ratios = PairRatios(times);
  int width = static_cast<int>(std::max(a.name.size(), b.name.size()));
  std::fprintf(out, "%d pairs, alternating A B A B after %d warm-up pairs\n", options.pairs,
               options.warmupPairs);
  ReportContender(out, 'A', width, a.name, times.a);
  ReportContender(out, 'B', width, b.name, times.b);
  std::fprintf(out, "  ratio A/B of each pair: median %.2f, p10 %.2f, p90 %.2f\n",
               Percentile(ratios, 50), Percentile(ratios, 10), Percentile(ratios, 90));
}

void ReportAlternating(std::FILE* out, const Contender& a, const Contender& b,
                       const RunOptions& options, const PairTimes& times, double targetAtMost) {
  ReportAlternating(out, a, b, options, times);
  double median = Percentile(PairRatios(times), 50);
  // Three decimals explain a near miss: against 1.02, a median of 1.024 shows as 1.02 in the line
  // before, yet is ABOVE.
  std::fprintf(out, "  target: ratio median at most %.2f: %s (%.3f)\n", targetAtMost,
               median <= targetAtMost ? "within" : "ABOVE", median);
}

// False means a contender failed, and *ratioMedian is then unchanged; missing the target still
// returns true.
bool CompareAlternating(std::FILE* out, const std::string& title, const Contender& a,
                        const Contender& b, const RunOptions& options, double targetAtMost,
                        double* ratioMedian) {
  std::fprintf(out, "%s: A %s against B %s\n", title.c_str(), a.name.c_str(), b.name.c_str());
  PairTimes times;
  std::string failed;
  if (!RunAlternating(a, b, options, &times, &failed)) {
    std::fprintf(stderr, "%s: %s did not work (last error %lu)\n", title.c_str(), failed.c_str(),
                 GetLastError());
    return false;
  }
  if (targetAtMost > 0) {
    ReportAlternating(out, a, b, options, times, targetAtMost);
  } else {
    ReportAlternating(out, a, b, options, times);
  }
  if (ratioMedian != nullptr) {
    *ratioMedian = Percentile(PairRatios(times), 50);
  }
  // Shows this result before the next, possibly long, comparison starts, even when output is
  // redirected.
  std::fflush(out);
  return true;
}

Contender Repeated(const std::string& name, int times, std::function<bool()> call) {
  return {name + " x" + std::to_string(times), [times, call] {
            bool worked = true;
            for (int i = 0; i < times; ++i) {
              // call() stands first so that an earlier failure does not short-circuit it: every
              // repetition runs, and one failure makes the whole false.
              worked = call() && worked;
            }
            return worked;
          }};
}

}  // namespace bench
