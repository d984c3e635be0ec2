// The closing table of `make bench`: each benchmark adds its headline figures, in a caller's
// words, to the file that the environment variable BLAPI_BENCH_SUMMARY names, one tab-separated
// line each (figure, value, target, whether met, and a note on the target); bench/closing_table.sh
// prints them as one table once every benchmark has run. Without the variable (a benchmark run
// alone, or by ctest) nothing is written.
#pragma once

#include <string>

namespace bench {

struct Headline {
  std::string figure;  // what a caller pays or waits, in a caller's words
  std::string value;   // "1.003x", "66.3 ms (p10 58.1, p90 69.4)"
  std::string target;  // "at most 1.02x", or "none"
  std::string met;     // "met", "not met", or "" without a target
  std::string note;    // why the target is what it is, when that needs saying; may be empty
};

void AddHeadline(const Headline& headline);

// A ratio as the table writes it: "1.003x".
std::string Times(double ratio);
// "met" or "not met".
const char* Verdict(bool met);

}  // namespace bench
