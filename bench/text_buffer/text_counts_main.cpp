// The text operations of bench_text_buffer on the host build, for instruction counts under
// callgrind, which do not drift as times do (count_instructions.sh):
//
//   bench_text_counts OPERATION [TIMES]
//
// runs OPERATION once unmeasured (so that a reused buffer has grown and every lazy binding is
// done), then TIMES times (default 1) inside RunMeasured, the one function that callgrind is told
// to count (--toggle-collect=RunMeasured). Without arguments it lists the operations.
//
// The host build runs against the project's stand-in for the Win32 calls, so the global-memory
// calls are the stand-in's; the text buffer's own code, the formatter and the C library are real.
#include "text_operations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using text_ops::FormatKind;

struct Operation {
  std::string name;
  std::function<bool()> call;
};

std::vector<Operation> Operations() {
  static TextBuffer reusedShort;
  static TextBuffer reusedLong;
  static text_ops::ScratchArea scratchShort;
  static text_ops::ScratchArea scratchLong;
  static char area[1024];
  static const std::string longest(64 * 1024, 'x');
  std::vector<Operation> operations = {
      {"launch-texts", [] { return text_ops::BuildLaunchTexts() == 'c'; }},
      {"launch-texts-std-string", [] { return text_ops::BuildLaunchTextsWithStdString() == 'c'; }},
  };
  for (FormatKind kind : {FormatKind::kShort, FormatKind::kLong}) {
    std::string size = kind == FormatKind::kShort ? "short" : "long";
    TextBuffer& reused = kind == FormatKind::kShort ? reusedShort : reusedLong;
    text_ops::ScratchArea& scratch = kind == FormatKind::kShort ? scratchShort : scratchLong;
    char first = text_ops::FormattedFirstByte(kind);
    int length = text_ops::FormattedLength(kind);
    operations.push_back({"formatv-" + size + "-reused", [&reused, kind, first] {
                            return text_ops::FormatIntoBuffer(reused, kind) == first;
                          }});
    operations.push_back({"formatv-" + size + "-fresh", [kind, first] {
                            return text_ops::FormatIntoFreshBuffer(kind) == first;
                          }});
    operations.push_back({"two-pass-" + size + "-reused", [&scratch, kind, length] {
                            return text_ops::FormatTwoPass(scratch, kind) == length;
                          }});
    operations.push_back({"two-pass-" + size + "-fresh",
                          [kind, length] { return text_ops::FormatTwoPassFresh(kind) == length; }});
    operations.push_back({"estimate-" + size, [kind] { return text_ops::EstimateOnly(kind) > 0; }});
    operations.push_back({"format-pass-" + size, [kind, length] {
                            return text_ops::FormatPassOnly(area, sizeof area, kind) == length;
                          }});
    operations.push_back({"measure-pass-" + size,
                          [kind, length] { return text_ops::MeasurePassOnly(kind) == length; }});
  }
  for (int kib : {8, 16, 32, 64}) {
    int bytes = kib * 1024;
    operations.push_back({"append-run-" + std::to_string(kib) + "k",
                          [bytes] { return text_ops::AppendRun(bytes) == bytes; }});
    operations.push_back({"assign-" + std::to_string(kib) + "k", [bytes] {
                            const char* text = longest.c_str() + (longest.size() - bytes);
                            return text_ops::AssignToFreshBuffer(text) == 'x';
                          }});
  }
  return operations;
}

}  // namespace

// Not inlined and not static, so that callgrind finds it by this name.
extern "C" __attribute__((noinline)) bool RunMeasured(const std::function<bool()>* call,
                                                      long times) {
  bool worked = true;
  for (long i = 0; i < times; ++i) {
    worked = (*call)() && worked;
  }
  return worked;
}

int main(int argc, char** argv) {
  std::vector<Operation> operations = Operations();
  if (argc < 2) {
    for (const Operation& operation : operations) {
      std::printf("%s\n", operation.name.c_str());
    }
    return 0;
  }
  long times = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
  for (const Operation& operation : operations) {
    if (operation.name == argv[1] && times > 0) {
      if (!operation.call() || !RunMeasured(&operation.call, times)) {
        std::fprintf(stderr, "%s did not work\n", argv[1]);
        return 1;
      }
      std::printf("%s ran %ld times\n", argv[1], times);
      return 0;
    }
  }
  std::fprintf(stderr, "usage: bench_text_counts OPERATION [TIMES]; without arguments, a list\n");
  return 2;
}
